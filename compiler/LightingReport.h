#pragma once
// How the lighting stage talks to the compile around it: the progress window's text and bar, the message
// drain with the stop button, stage times and the cells of the compile state. Only the user-interface
// thread calls these; without a progress window (tests) they do nothing.

#include <chrono>
#include <cstdint>

// Milliseconds since the clock was made.
class LightingClock {
public:
    uint32_t ElapsedMs() const
    {
        return uint32_t(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    }

private:
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

void LightingAddText(const char* text);
void LightingInitProgress(int n);
void LightingIncrementProgress(int n);
// Lets the window handle its events; true when the user has pressed the stop button.
bool LightingPumpAndTestStop();
// "<tabs>-> [%02dh %02dm %02ds]\r\n" with the time since `clock` was made.
void LightingTimeLine(const char* tabs, const LightingClock& clock);
// The first cell holding the brush, -1 for none (or without compile state).
int LightingCell(int brush_index);
