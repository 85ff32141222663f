#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/log.h"
#include "shell/plugin.h"

namespace ovela::plugins {

// Called in the running instance when another launch hands over its
// arguments (program path first) and working directory.
using SecondInstanceCallback =
    std::function<void(shell::App&, std::vector<std::string> argv, std::string cwd)>;

std::unique_ptr<shell::Plugin> single_instance(SecondInstanceCallback callback);
std::unique_ptr<shell::Plugin> shell_open();
std::unique_ptr<shell::Plugin> notification();
std::unique_ptr<shell::Plugin> dialog();
std::unique_ptr<shell::Plugin> file_system();
std::unique_ptr<shell::Plugin> deep_link();
std::unique_ptr<shell::Plugin> log(shell::LogSettings settings);

}  // namespace ovela::plugins
