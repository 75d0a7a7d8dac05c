#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing Tellbox need, and only
# those that are missing. Runs as root, or through sudo.
set -euo pipefail

packages=(
    cmake g++ make pkg-config libgtest-dev libbenchmark-dev libgtk-3-dev
    clang libclang-rt-14-dev clang-format
    g++-mingw-w64-i686 binutils-mingw-w64-i686
    wine wine32:i386
    xvfb xauth xdotool x11-utils x11-apps imagemagick
    icoutils zenity hyperfine zip unzip fonts-wine osslsigncode openssl
    # signing with a key on a token: a software token for the tests, the PKCS#11 engine
    softhsm2 libengine-pkcs11-openssl
    python3 gcc libx11-dev libx11-xcb-dev dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0
    weston xclip lintian dpkg-dev fakeroot file devscripts
    locales x11-xkb-utils
    # the program's own words in other languages (xgettext, msgfmt), and the box in other
    # scripts: Thai, Arabic and Hebrew fonts (CJK's below)
    gettext fonts-thai-tlwg fonts-noto-core
    # the desktop matrix: window managers and compositors, keys and screens on Wayland, OCR
    kwin-x11 kwin-style-breeze mutter xfwm4 openbox icewm i3-wm sway wtype grim
    tesseract-ocr tesseract-ocr-eng tesseract-ocr-chi-sim
    # ... and on Wayland as its users see it: GNOME Shell nested, with logind mocked on a
    # system bus of its own and its settings, and Dash-to-Dock; KWin; titles in Japanese
    # and Chinese
    gnome-shell python3-dbusmock dbus-bin libglib2.0-bin kwin-wayland fonts-noto-cjk
    gnome-shell-extension-dashtodock
    # the screen reader test: Orca, its speech, and GTK's alert to compare with
    orca speech-dispatcher speech-dispatcher-espeak-ng speech-dispatcher-audio-plugins espeak-ng
    gir1.2-gtk-3.0
    # the input methods CJK users run: IBus (its XIM server ibus-x11 too) and fcitx5 (its
    # XIM frontend is in fcitx5-modules), their GTK 3 modules and a Chinese engine each
    ibus ibus-gtk3 ibus-libpinyin fcitx5 fcitx5-frontend-gtk3 fcitx5-chinese-addons
    # the Debian source package: dpkg-buildpackage with debhelper, its checks; the desktop entry
    debhelper blhc diffoscope-minimal desktop-file-utils
    # the arm64 and i386 builds: the cross compilers, the libraries beside the machine's
    # own (Debian multiarch), and qemu-user to run the arm64 programs
    g++-aarch64-linux-gnu qemu-user libgtk-3-dev:arm64 libgtest-dev:arm64 libx11-xcb-dev:arm64
    g++-i686-linux-gnu libgtk-3-dev:i386 libgtest-dev:i386 libx11-xcb-dev:i386
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
# Wine's 32-bit part, and the arm64 libraries the cross build links with.
for architecture in i386 arm64; do
    if ! dpkg --print-foreign-architectures | grep -qx "$architecture"; then
        "${sudo[@]}" dpkg --add-architecture "$architecture"
    fi
done
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
