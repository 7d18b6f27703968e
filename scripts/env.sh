# Shared by the run and test scripts: ccache settings that let a fresh clone
# in another folder reuse earlier compilations.
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$repo"
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-include_file_mtime,include_file_ctime,time_macros,pch_defines}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-10G}"
# A miss costs only the compilation: ccache reads the compiler's own list of
# headers instead of running the preprocessor first.
export CCACHE_DEPEND="${CCACHE_DEPEND:-true}"
jobs="${ZENTROL_JOBS:-$(nproc)}"
