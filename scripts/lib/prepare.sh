# Shared by scripts/run, scripts/test, scripts/bench and scripts/ui-preview: installs what is
# missing (Debian packages, then the npm packages of package-lock.json) and
# configures the native build. Sourced, not run.

OVELA_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
OVELA_BUILD_DIR="${OVELA_BUILD_DIR:-$OVELA_ROOT/build}"

# dbus-x11 is left out on purpose: with it GIO starts a session bus of its
# own that outlives the tests.
OVELA_APT_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libwebkit2gtk-4.1-dev libgtk-3-dev libsoup-3.0-dev libglib2.0-dev libdbus-1-dev
  libbrotli-dev nlohmann-json3-dev libgtest-dev googletest
  xvfb xauth dbus-daemon dbus-bin libglib2.0-bin x11-utils openbox xdotool wmctrl imagemagick
  libunity9
  chromium
)

ovela_say() { printf '\033[1m==> %s\033[0m\n' "$*" >&2; }

ovela_as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

ovela_install_apt() {
  local missing=()
  local pkg
  for pkg in "${OVELA_APT_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  if ! command -v node >/dev/null 2>&1; then missing+=(nodejs npm); fi
  if [ ${#missing[@]} -gt 0 ]; then
    ovela_say "installing Debian packages: ${missing[*]}"
    ovela_as_root apt-get update -qq
    DEBIAN_FRONTEND=noninteractive ovela_as_root apt-get install -y -qq --no-install-recommends \
      "${missing[@]}" >/dev/null
  fi
  local version
  version="$(node -p 'process.versions.node')"
  if ! node -e 'const [a,b]=process.versions.node.split(".").map(Number);process.exit(a>20||(a===20&&b>=19)?0:1)'; then
    echo "ovela: Node.js 20.19 or newer is needed (found $version)" >&2
    exit 1
  fi
}

ovela_install_npm() {
  local stamp="$OVELA_ROOT/node_modules/.package-lock.json"
  if [ ! -f "$stamp" ] || [ "$OVELA_ROOT/package-lock.json" -nt "$stamp" ]; then
    ovela_say "installing npm packages (npm ci)"
    (cd "$OVELA_ROOT" && npm ci --no-audit --no-fund --loglevel=error)
  fi
}

ovela_configure() {
  if [ ! -f "$OVELA_BUILD_DIR/build.ninja" ]; then
    cmake -S "$OVELA_ROOT" -B "$OVELA_BUILD_DIR" -G Ninja "$@" >/dev/null
  fi
}

# The local demo service's build settings (.env.example) for every OVELA_*
# setting that is not given. A build never falls back to them by itself: one
# without OVELA_ENGINE_ORIGIN refuses to start.
ovela_local_settings() {
  local line name
  while IFS= read -r line; do
    [[ "$line" =~ ^(OVELA_[A-Z_]+)=(.*)$ ]] || continue
    name="${BASH_REMATCH[1]}"
    if [ -z "${!name:-}" ]; then export "$name=${BASH_REMATCH[2]}"; fi
  done <"$OVELA_ROOT/.env.example"
}

# The front end bakes the OVELA_* settings in when it is built: when they
# differ from the last build's, the next build makes the front end again.
ovela_web_settings() {
  ovela_local_settings
  mkdir -p "$OVELA_BUILD_DIR"
  local now saved="$OVELA_BUILD_DIR/web-settings.txt"
  now="$(env | grep '^OVELA_' | grep -v '^OVELA_BUILD_DIR=' | sort || true)"
  if [ ! -f "$saved" ] || [ "$(cat "$saved")" != "$now" ]; then
    rm -f "$OVELA_BUILD_DIR/web-build.stamp"
    printf '%s' "$now" >"$saved"
  fi
}

ovela_prepare() {
  ovela_install_apt
  ovela_install_npm
  ovela_configure "$@"
}
