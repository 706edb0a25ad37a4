#include <ctime>
#include <iostream>
#include <optional>

#include "front/run.h"

namespace {

// The one reading of the real clock: calendar time, then local time.
std::optional<std::tm> readLocalClock() {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    if (local == nullptr) return std::nullopt;
    return *local;
}

}  // namespace

int main(int argc, char** argv) { return kronvar::run(argc, argv, std::cout, readLocalClock); }
