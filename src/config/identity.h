#pragma once

// The application's reverse-DNS identifier. It names the per-user data,
// cache and log directories and the single-instance bus name; change it
// here and nowhere else.
#define OVELA_APP_IDENTIFIER "app.ovela.desktop"
