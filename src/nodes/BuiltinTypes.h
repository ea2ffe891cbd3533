// Registration of the built-in node and modifier types.
#pragma once

// Registers every built-in node type and modifier type in the type tables,
// in their fixed table order. Call once at start-up, before anything
// creates nodes; later calls do nothing.
void RegisterBuiltinTypes();
