#pragma once

#include <QString>

namespace tavlo::priority {

// The "Process priority" choices, in the order of the list.
enum class Level { High, AboveNormal, Normal, BelowNormal, Low };

// How far each moves the nice value from the one the player started with
// (-10, -5, 0, 5, 10); a choice out of range counts as Normal.
int niceOffset(int choice);
// The nice value a choice stands for, from the nice value at start, within -20..19.
int niceFor(int choice, int startNice);

// Gives every thread of this process the nice value (Linux keeps one per
// thread; threads started later inherit it from their creator). Returns 0,
// or the errno of the refusal: raising the priority needs privilege, and a
// refused change leaves every thread as it was.
int setNice(int nice);

// The calling thread's nice value.
int currentNice();

} // namespace tavlo::priority
