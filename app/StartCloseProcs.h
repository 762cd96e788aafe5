#pragma once
#include <functional>

namespace velmora {

class ConsoleSurface;

// The second half of the start-up, run at the console's first activation:
// settings, drawing, rows, EQ sliders, volumes, the display self-test, the genre
// table, and last the controls enabled.
class StartCloseProcs {
public:
    struct Hooks {
        std::function<void()> yield;          // let pending events run
        std::function<void(int ms)> pause;    // block the UI thread
        std::function<bool()> stillRunning;   // false once shut-down has begun
    };

    StartCloseProcs(ConsoleSurface& console, Hooks hooks) : m_console(console), m_hooks(std::move(hooks)) {}

    // Traps its failures ("StartupProcs", "StartupProcedures"); a failure ends it.
    void StartupProcedures();

private:
    ConsoleSurface& m_console;
    Hooks m_hooks;
};

}  // namespace velmora
