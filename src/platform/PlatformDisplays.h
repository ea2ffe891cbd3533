// The displays (monitors) the window system offers: name and desktop
// rectangle of each, the primary one first. Used to cover every monitor
// with a window.
// Depends on SDL2 (in the .cpp only).
#pragma once

struct PlatformDisplay {
    char name[128] = {};
    int x = 0, y = 0, width = 0, height = 0;
};

// 0 when the video system cannot start.
int PlatformDisplayCount();
// False for an index out of range.
bool GetPlatformDisplay(int index, PlatformDisplay& out);
