# The Debian packages each script of tools/ needs, and the check that installs
# what is missing. Sourced by the scripts (bash), never run on its own.

# tools/start: the program and the libraries it links.
packages_start=(cmake g++ make libcli11-dev nlohmann-json3-dev libgmp-dev)
# tools/build-web: the page (Emscripten, and the node-acorn its optimizer needs).
packages_web=(cmake make emscripten node-acorn libboost-dev nlohmann-json3-dev)
# tools/build-windows: the cross compiler and the header-only libraries.
packages_windows=(cmake make g++-mingw-w64-x86-64-posix libboost-dev libcli11-dev nlohmann-json3-dev)
# tools/release: the Debian package, the Linux archive, the Windows zip, the page.
packages_release=(cmake make g++ libcli11-dev nlohmann-json3-dev libgmp-dev libboost-dev dpkg-dev lintian zip unzip
  g++-mingw-w64-x86-64-posix emscripten node-acorn)
# tools/test-all: every build and test it runs.
packages_test_all=(cmake g++ make pkg-config libcli11-dev nlohmann-json3-dev libgmp-dev
  libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev groff-base man-db
  clang libclang-rt-14-dev libboost-dev
  emscripten node-acorn chromium chromium-driver python3-selenium
  g++-mingw-w64-x86-64-posix wine dpkg-dev lintian zip unzip)
# tools/test-all's blocks for the Windows program under Wine.
packages_wine=(g++-mingw-w64-x86-64-posix wine)
# tools/test-all's accessibility check, when the machine has no npm command.
packages_axe=(npm)

# packages_missing PACKAGE...: prints those of the packages that dpkg does not
# list as installed, one per line.
packages_missing() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

# packages_apt_install PACKAGE...: installs the packages without questions.
packages_apt_install() {
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@"
}

# packages_install PACKAGE...: installs those that are missing, saying which
# on the standard output (tools/test-all, which runs as root).
packages_install() {
  local missing
  mapfile -t missing < <(packages_missing "$@")
  if [ ${#missing[@]} -gt 0 ]; then
    echo "== installing ${missing[*]}"
    packages_apt_install "${missing[@]}"
  fi
}

# packages_require WHO PACKAGE...: installs those that are missing when run as
# root, all on the standard error; otherwise says that WHO needs them, which
# apt-get line installs them, and exits with status 1.
packages_require() {
  local who=$1 missing
  shift
  mapfile -t missing < <(packages_missing "$@")
  if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
      echo "$who needs these Debian packages: ${missing[*]}" >&2
      echo "install them as root with: apt-get install $*" >&2
      exit 1
    fi
    echo "== installing ${missing[*]}" >&2
    packages_apt_install "${missing[@]}" >&2
  fi
}
