// The version every program of the project reports with --version.
#pragma once

constexpr const char* kVelmorVersion = "0.1.0";
