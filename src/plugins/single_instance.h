#pragma once

#include <string>
#include <string_view>

namespace ovela::plugins {

// The single-instance service on the per-user session bus.
inline constexpr std::string_view kSingleInstanceInterface = "org.SingleInstance.DBus";
inline constexpr std::string_view kSingleInstanceMethod = "ExecuteCallback";

// The bus name: the application identifier followed by ".SingleInstance".
std::string single_instance_bus_name(std::string_view identifier);

// The object path: "/" and the bus name with every "." turned into "/" and
// then every "-" into "_".
std::string single_instance_object_path(std::string_view bus_name);

}  // namespace ovela::plugins
