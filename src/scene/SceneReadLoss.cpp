#include "scene/SceneReadLoss.h"

#include <utility>

namespace {
// Scenes load on one thread at a time; loads may nest (a tool reading the
// file it just wrote while holding another).
thread_local TSceneReadLoss* g_current = nullptr;
}  // namespace

TSceneReadLoss::TSceneReadLoss() : outer(g_current) { g_current = this; }

TSceneReadLoss::~TSceneReadLoss() { g_current = outer; }

std::string TSceneReadLoss::TakeRefusal() { return std::exchange(refusal, std::string()); }

void NoteReadLoss(const std::string& what) {
    if (g_current) g_current->notes.push_back(what);
}

void RefuseRead(const std::string& why) {
    if (g_current && g_current->refusal.empty()) g_current->refusal = why;
}
