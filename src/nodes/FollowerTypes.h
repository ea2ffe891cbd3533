// The node types that modifiers such as Track and Attach move about: the
// things placed in the world. In the order the modifiers list them.
#pragma once

inline constexpr const char* kFollowerNodeTypes[] = {
    "Model", "PointLight", "ParticaleEmmiter", "ParticaleBoxEmmiter", "ParticaleModelEmmiter",
    "ParticaleModelBoxEmmiter", "SFX", "BillBoards",
    // Sound nodes are named "Sound" ("SFX" is their button caption).
    "Sound"};
