# Installs the Debian packages named as arguments that are not installed yet.
# Sourced by the run and test scripts; needs root (or sudo) for apt-get.
ensure_packages() {
    local missing=()
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

BUILD_PACKAGES=(build-essential cmake zlib1g-dev libisal-dev libdeflate-dev libjpeg62-turbo-dev
                qt6-base-dev qt6-qpa-plugins fonts-dejavu-core)
TEST_PACKAGES=(libgtest-dev libpng-dev imagemagick pngcheck
               pkg-config dpkg-dev file desktop-file-utils)
