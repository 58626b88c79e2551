# Sourced by the benchmarks. random_file NAME MIB: makes NAME, MIB MiB of random bytes, unless
# a file of that size is there already from an earlier run.
random_file() {
  if [ ! -f "$1" ] || [ "$(stat -c %s "$1")" != $(($2 << 20)) ]; then
    echo "Making a $2 MiB test file $1"
    head -c $(($2 << 20)) /dev/urandom >"$1"
  fi
}
