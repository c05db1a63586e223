#!/usr/bin/env bash
# Plants faults a user would notice, one at a time, and runs the plain suite against each,
# to find the faults the suite lets through.
#   scripts/survey.sh                      every fault of scripts/survey-faults.tsv
#   scripts/survey.sh FIRST LAST           faults FIRST..LAST (1-based), e.g. to split the run
#                                          over several clones
# Each fault is one line of the table: a name, where to plant it (a file, or a folder whose
# files are searched, so that the table outlives code moving between files), the exact text and
# what it becomes (tab-separated; \n and \t in the last two stand for a newline and a tab). The
# text must occur exactly once there. A fault caught by the parallel run is confirmed by a serial
# `ctest --rerun-failed`. The file is put back after each fault, and on any exit.
# Prints one table row a fault: number, name, file, then the confirmed failing tests, or
# SURVIVED, or a reason the fault could not be planted. Builds in build-survey.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/build_dir.sh

table=scripts/survey-faults.tsv
first=${1:-1}
last=${2:-1000000}

bash scripts/install-deps.sh --test
dir=$(build_dir survey)

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >"$dir/configure.log"
cmake --build "$dir" -j"$jobs" >"$dir/build.log"
# A fault counts only against a suite that passes without it.
if ! ctest --test-dir "$dir" -j"$jobs" --timeout 600 >"$dir/baseline.log"; then
    echo "survey.sh: the suite fails without any fault planted; see $dir/baseline.log" >&2
    exit 1
fi

planted=""
restore() {
    if [ -n "$planted" ]; then
        cp "$dir/survey.orig" "$planted"
        planted=""
    fi
}
trap restore EXIT

# Replaces the one occurrence of $2 in file $1 by $3; fails when it is not exactly one.
plant() {
    FILE=$1 FROM=$2 TO=$3 perl -e '
        my ($file, $from, $to) = @ENV{qw(FILE FROM TO)};
        s/\\n/\n/g, s/\\t/\t/g for $from, $to;
        open my $in, "<", $file or exit 2;
        my $text = do { local $/; <$in> };
        close $in;
        my $n = () = $text =~ /\Q$from\E/g;
        exit 3 if $n != 1;
        $text =~ s/\Q$from\E/$to/;
        open my $out, ">", $file or exit 2;
        print $out $text;
        close $out or exit 2;'
}

echo "| # | fault | file | caught by |"
echo "|---|---|---|---|"
n=0
caught=0
survived=0
while IFS=$'\t' read -r name where from to; do
    case "$name" in '' | '#'*) continue ;; esac
    n=$((n + 1))
    [ "$n" -lt "$first" ] || [ "$n" -gt "$last" ] && continue
    file=$(grep -rlF -- "$(printf '%b' "${from%%\\n*}")" "$where" | head -2)
    if [ -z "$file" ] || [ "$(echo "$file" | wc -l)" -ne 1 ]; then
        echo "| $n | $name | $where | NOT PLANTED: the text is not in exactly one file there |"
        continue
    fi
    cp "$file" "$dir/survey.orig"
    planted=$file
    if ! plant "$file" "$from" "$to"; then
        restore
        echo "| $n | $name | $file | NOT PLANTED: the text is not in the file exactly once |"
        continue
    fi
    if ! cmake --build "$dir" -j"$jobs" >"$dir/fault-$n.build.log" 2>&1; then
        restore
        echo "| $n | $name | $file | NOT PLANTED: does not build ($dir/fault-$n.build.log) |"
        continue
    fi
    if ctest --test-dir "$dir" -j"$jobs" --timeout 600 >"$dir/fault-$n.log" 2>&1; then
        result=SURVIVED
    elif ctest --test-dir "$dir" --rerun-failed --timeout 600 >"$dir/fault-$n.rerun.log" 2>&1; then
        result="SURVIVED (failed only in the parallel run: $dir/fault-$n.log)"
    else
        # summary lines: "N - Name (Failed)", parameterised ones "N - Name  # GetParam() = ... (Failed)"
        result=$(sed -nE 's/^[[:space:]]*[0-9]+ - ([^ ]+) .*\([A-Za-z ]+\)$/\1/p' "$dir/fault-$n.rerun.log" |
            head -3 | paste -sd, - | sed 's/,/, /g')
    fi
    restore
    case "$result" in SURVIVED*) survived=$((survived + 1)) ;; *) caught=$((caught + 1)) ;; esac
    echo "| $n | $name | $file | $result |"
done <"$table"
# Leaves the build as the checkout is.
cmake --build "$dir" -j"$jobs" >/dev/null
echo
echo "survey.sh: $caught caught, $survived survived"
