// What a node or modifier reader could not keep of the file it read. The
// scene reader collects these notes while it loads: a program that writes
// the scene again on the user's behalf refuses to, since the file would
// lose what its reader dropped. The screensaver only logs them.
//   NoteReadLoss: a value the reader dropped or changed; the rest loads.
//   RefuseRead: the object cannot be held as the file gives it (a grid
//   beyond what memory allows, say); the scene reader leaves it out rather
//   than keep a different one.
// Outside a scene load both do nothing: the reader logs its own line.
// Depends on nothing else of the scene.
#pragma once

#include <string>
#include <vector>

void NoteReadLoss(const std::string& what);
void RefuseRead(const std::string& why);

// The collection one load runs with; the scene reader opens one per load.
class TSceneReadLoss {
public:
    TSceneReadLoss();
    ~TSceneReadLoss();
    TSceneReadLoss(const TSceneReadLoss&) = delete;
    TSceneReadLoss& operator=(const TSceneReadLoss&) = delete;

    // The refusal since the last call (empty: none), cleared.
    std::string TakeRefusal();
    std::vector<std::string> notes;

private:
    friend void NoteReadLoss(const std::string&);
    friend void RefuseRead(const std::string&);
    TSceneReadLoss* outer;
    std::string refusal;
};
