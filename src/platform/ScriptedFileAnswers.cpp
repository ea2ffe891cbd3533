/*
 * Keeps the answers in a first-in, first-out queue; the scripted flag counts only when the queue
 * is empty, so a waiting answer is taken in either mode.
 */
#include "ScriptedFileAnswers.h"

#include <deque>

namespace ScriptedFileAnswers {
namespace {
std::deque<std::string> g_answers;
bool g_scripted = false;
}  // namespace

void Push(const std::string& path) { g_answers.push_back(path); }

void SetScripted(bool on) { g_scripted = on; }

bool IsScripted() { return g_scripted; }

bool Take(std::string& path, bool& cancelled) {
    path.clear();
    if (g_answers.empty()) {
        cancelled = g_scripted;
        return false;
    }
    path = g_answers.front();
    g_answers.pop_front();
    cancelled = path.empty();
    return true;
}

// The scripted flag stays as it was.
void Clear() { g_answers.clear(); }

}  // namespace ScriptedFileAnswers
