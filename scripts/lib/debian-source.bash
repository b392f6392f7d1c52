# What scripts/web and scripts/windows share: building libraries from Debian's source packages into
# a prefix of their own, once per compiler. Sourced, not run. The caller sets:
#   me        the script's name for messages (scripts/web)
#   deps      the folder for stamps and logs; sources: where the source trees go; prefix: the install prefix
#   compiler  one line naming the compiler that builds them: a library built by another is built anew
# The caller's shell runs with set -euo pipefail.

codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[[ -n $codename ]] || { echo "$me: /etc/os-release names no release codename" >&2; exit 1; }

step_start=0
step() {
    step_start=$SECONDS
    echo "$me: $* ($(date +%T))" >&2
}
step_done() { echo "$me:   done in $((SECONDS - step_start)) s" >&2; }
# run LOG COMMAND...: the command's output goes to LOG; on failure its last lines are shown.
run() {
    local log=$1
    shift
    if ! "$@" >>"$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "$me: failed: $* (whole log: $log)" >&2
        return 1
    fi
}

# fetch PACKAGE: the source package of this release, unpacked with Debian's changes applied, into
# $sources/PACKAGE/tree; prints its version. apt checks every file it gets against the signed
# index. The .dsc, the upstream tarball and Debian's changes are needed; an upstream signature
# (.asc) the mirror lacks is not. Where the mirror lacks Debian's changes of a 1.0-format package,
# the upstream source is built as it is, with a line saying so.
fetch() {
    local package=$1 dir=$sources/$1
    rm -rf "$dir"
    mkdir -p "$dir"
    # The newest version (with the security suite's fixes); where the mirror lacks its files (the
    # one here serves no .dsc of the security suite), the release's own. apt fails as a whole when
    # any file is missing, an upstream signature too; what came is checked below.
    local spec dsc=
    for spec in "$package" "$package/$codename"; do
        rm -rf "$dir/files" && mkdir "$dir/files"
        (cd "$dir/files" && apt-get source --download-only -q "$spec" >"$dir/fetch.log" 2>&1) || true
        dsc=$(ls "$dir"/files/*.dsc 2>/dev/null | head -n 1)
        [[ -n $dsc ]] && ls "$dir"/files/*.orig.tar.* >/dev/null 2>&1 && break
        dsc=
        [[ $spec == "$package" ]] &&
            echo "$me: note: the mirror lacks files of the newest $package; taking the $codename release's" >&2
    done
    [[ -n $dsc ]] || { cat "$dir/fetch.log" >&2; echo "$me: apt-get source $package got no .dsc and upstream tarball" >&2; return 1; }
    local version format
    version=$(sed -n 's/^Version: //p' "$dsc")
    format=$(sed -n 's/^Format: //p' "$dsc")
    local orig debian=
    orig=$(ls "$dir"/files/*.orig.tar.* 2>/dev/null | grep -v '\.asc$' | head -n 1)
    [[ -n $orig ]] || { cat "$dir/fetch.log" >&2; echo "$me: no upstream tarball of $package $version" >&2; return 1; }
    mkdir "$dir/tree"
    tar -xf "$orig" -C "$dir/tree" --strip-components=1
    case $format in
        "3.0 (quilt)")
            debian=$(ls "$dir"/files/*.debian.tar.* 2>/dev/null | head -n 1)
            [[ -n $debian ]] || { cat "$dir/fetch.log" >&2; echo "$me: Debian's changes of $package $version could not be fetched" >&2; return 1; }
            tar -xf "$debian" -C "$dir/tree"
            ;;
        "1.0")
            debian=$(ls "$dir"/files/*.diff.gz 2>/dev/null | head -n 1)
            if [[ -n $debian ]]; then
                zcat "$debian" | patch -s -p1 -d "$dir/tree"
            else
                echo "$me: note: the mirror does not serve Debian's changes of $package $version;" \
                    "building the upstream source" >&2
            fi
            ;;
        *) echo "$me: $package $version has source format '$format', which this script cannot unpack" >&2; return 1 ;;
    esac
    # Debian's patches, in their series order.
    if [[ -f $dir/tree/debian/patches/series ]]; then
        local patchfile level
        while read -r patchfile level; do
            [[ -z $patchfile || $patchfile == \#* ]] && continue
            patch -s ${level:--p1} -d "$dir/tree" <"$dir/tree/debian/patches/$patchfile" ||
                { echo "$me: Debian's patch $patchfile does not apply to $package $version" >&2; return 1; }
        done <"$dir/tree/debian/patches/series"
    fi
    echo "$version"
}

# build_dep NAME PACKAGE BUILDER: fetches PACKAGE and runs BUILDER in its source (with a log file)
# unless a stamp says that this compiler built it already. Delete $deps to build anew.
build_dep() {
    local name=$1 package=$2 builder=$3
    local stamp=$deps/$name.stamp
    if [[ -f $stamp && $(cut -d' ' -f3- "$stamp") == "$compiler" ]]; then
        echo "$me: $name: cached ($(cut -d' ' -f1-2 "$stamp"))" >&2
        return 0
    fi
    rm -f "$stamp"
    step "$name: fetching and building $package"
    local version
    version=$(fetch "$package")
    local log=$deps/$name.log
    : >"$log"
    (cd "$sources/$package/tree" && "$builder" "$log")
    echo "$package $version $compiler" >"$stamp"
    echo "$me:   $package $version into $prefix" >&2
    step_done
}
