# The Debian packages of the build, sourced by the two top-level commands.
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev)
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  libglm-dev imagemagick libosmesa6-dev libcoin-dev locales clang-format python3 xvfb xauth xdotool)
