// The convergence time stamp: local time as "9H5M7.45S" (no zero padding,
// the milliseconds after the point printed as a plain number).
#pragma once

#include <chrono>
#include <ctime>
#include <string>

#include "app/clock.h"

namespace plm {

std::string format_timestamp(const std::tm& local, int milliseconds);

// Local time of `when`, formatted as above.
std::string format_timestamp(std::chrono::system_clock::time_point when);

// Writes the clock's current local time and a line end to the console.
void print_timestamp(const Clock& clock);

}  // namespace plm
