# Sourced by the run and test commands (and so by CI): the compiler cache they
# share. It lives in the user's cache folder, outside the checkout, so a new
# clone, another worktree or the next CI run of the same machine starts warm;
# a fresh machine simply starts cold. CCACHE_DIR chooses another folder, and
# CCACHE_MAXSIZE another bound for one run (ccache reads both itself).
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/vezod/ccache}"
# The C# compiler's outputs have a cache of their own beside it
# (Tools/managed-cache.py): VEZOD_MANAGED_CACHE_DIR chooses another folder,
# VEZOD_MANAGED_CACHE=0 turns it off, VEZOD_MANAGED_CACHE_MAXSIZE bounds it.
export VEZOD_MANAGED_CACHE_DIR="${VEZOD_MANAGED_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/vezod/managed}"
# The build folders share objects whose flags match (the tests of the normal and
# the AddressSanitizer builds): the cache must not key them by folder.
export CCACHE_NOHASHDIR=true
# Paths below the checkout are hashed relative to it, so that every checkout
# (clones, worktrees) and the batches generated in each build folder share
# their cache entries.
export CCACHE_BASEDIR="$PWD"
# Every compile writes its dependency file: the cache takes the headers from it
# instead of running the preprocessor once more for each miss.
export CCACHE_DEPEND="${CCACHE_DEPEND:-true}"
# One set of the three builds takes about 0.2 GB, so the bound keeps a few
# dozen (checkouts, branches, older states). It goes into the cache's own
# configuration the first time, so that builds started by hand (ninja in a
# build folder) keep to it too; a bound already configured there is left as it
# is.
VEZOD_CCACHE_MAX_SIZE="${VEZOD_CCACHE_MAX_SIZE:-5G}"
if command -v ccache >/dev/null 2>&1; then
  mkdir -p "$CCACHE_DIR"
  if ! grep -qs '^ *max_size *=' "$CCACHE_DIR/ccache.conf"; then
    ccache --max-size="$VEZOD_CCACHE_MAX_SIZE" >/dev/null
  fi
fi
