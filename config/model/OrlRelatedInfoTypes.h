#pragma once
// The places where the catalogue can show related information.

#include <array>
#include <string_view>

inline constexpr std::array<std::string_view, 5> RelatedInfoPlaceNames = {
    "Visible", "EmbedVisible", "EmbedOrderDetail", "FlyerVisible", "BesidePartsList",
};
