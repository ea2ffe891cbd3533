// The second screensaver host: the same protocol, its own built-in registry
// key and a settings dialog with the graphics controls (brightness and
// antialiasing).
#pragma once

#include "saver/CSSWrapper_BRIX.h"

class CSSWrapper : public CSSWrapper_BRIX {
protected:
    const char* BuiltInRegistryKey() const override { return "Software\\Velmor\\3D Saver"; }
    bool DialogWithGraphics() const override { return true; }
};
