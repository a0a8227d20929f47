#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, and the zh_CN.UTF-8 locale;
# does nothing when all are there.
set -euo pipefail

# Debian's qt6-charts-dev needs Qt's OpenGL module without depending on it: libqt6opengl6-dev.
# radicale and xandikos are the CardDAV/CalDAV servers the sync's tests start on 127.0.0.1 (their own
# services are not used); vdirsyncer is the client the sync's benchmark compares with. at-spi2-core and
# python3-pyatspi carry the screen readers' bus and the walk of it a test makes.
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libsqlcipher-dev sqlcipher libssl-dev libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wqy-zenhei xvfb xauth dbus-daemon
  librsvg2-bin desktop-file-utils appstream
  unicode-data bzip2 qt6-translations-l10n locales
  clang libclang-rt-dev clang-format
  radicale xandikos qtkeychain-qt6-dev
  at-spi2-core python3-pyatspi vdirsyncer
)

# The layout tests run again in the locale our users have.
make_zh_cn_locale() {
  locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$' && return 0
  local sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" sed -i 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo_cmd[@]}" locale-gen >/dev/null
}
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
make_zh_cn_locale
