# Debian packages the build needs; sourced by play.sh, test.sh and CI.
# The JDK brings the JNI headers of the build and the java that play.sh
# starts the game with; the window suite runs under two window managers
# (and xfwm4 too where it is installed).
QM_PACKAGES="build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libpng-dev
  nlohmann-json3-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
  default-jdk-headless libcairo2-dev libmp3lame-dev
  xvfb xdotool x11-utils wmctrl openbox fluxbox python3 lintian"

# Installs what is missing when run as root; otherwise says what to run.
qm_install_deps() {
    local missing=""
    for p in $QM_PACKAGES $*; do
        dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" = 0 ]; then
        echo "Installing:$missing"
        apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq $missing >/dev/null
    else
        echo "Missing packages. Run:  sudo apt-get update && sudo apt-get install -y$missing" >&2
        return 1
    fi
}
