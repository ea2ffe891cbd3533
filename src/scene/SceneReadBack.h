// Checks that a scene file just written reads back as the scene that wrote
// it. Writing reports no failure of its own (a file that cannot be created
// is simply not written), and a text cut or a character the reader trips
// over can leave a file that no longer loads, so a program that saves on
// the user's behalf checks the result before calling the save done.
// Depends on the scene manager.
#pragma once

#include <string>

class TScene;

// True when path parses as a scene file whose node lists hold the nodes of
// saved in the same order, each with the same type, name and tree path as
// the reader would store them and the same modifier types, and whose folders
// match. The check reads the document only: no node is created and no
// resource loaded. Otherwise false with a one-line reason in why.
bool SceneReadsBack(const TScene& saved, const char* path, std::string& why);

// True when path, loaded into a scene of its own and written again, gives
// the same text: every value the readers store is the one saved, and no
// node, modifier or value is skipped, dropped or refused on the way.
// Loads the scene (its nodes are created; missing resources are logged as
// usual). Otherwise false with a one-line reason in why.
bool SceneReloadsSame(const char* path, std::string& why);
