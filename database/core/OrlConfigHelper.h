#pragma once
// Names of catalogue tables that the configuration refers to.

#include <array>

inline constexpr std::array<const char*, 3> TableNames = {"INFO", "ZUSATZ", "BAUGRUPPEN"};
