// The property-element readers live in the engine, which reads animation
// graphs with them too; scene code may keep including them from here.
#pragma once

#include "engine/files/PropertyIO.h"
