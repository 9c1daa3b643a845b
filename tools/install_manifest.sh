# What install.sh and uninstall.sh share, read with ". install_manifest.sh": where an
# install's manifest lies and how it is written. The manifest sits in the installed tree,
# PREFIX/share/tolva/install-manifest under DESTDIR, so each DESTDIR and PREFIX has its own.
# Its lines, paths without DESTDIR:
#   file SHA256 PATH     a file the install wrote, as it wrote it
#   directory PATH       a directory the install created
manifest_name=share/tolva/install-manifest

absolute_prefix() {  # PREFIX, relative to the current directory when not absolute
    case "$1" in
    /*) echo "$1" ;;
    *) echo "$(pwd)/$1" ;;
    esac
}

manifest_path() {  # DESTDIR, PREFIX
    echo "$1$2/$manifest_name"
}

checksum() {  # host file
    sha256sum < "$1" | cut -d ' ' -f 1
}

# Path of a manifest line: the rest of the line after its kind (and checksum).
line_path() {  # line
    case "$1" in
    file\ *) echo "$1" | cut -d ' ' -f 3- ;;
    directory\ *) echo "$1" | cut -d ' ' -f 2- ;;
    esac
}

# A manifest from lines in any order, the last line of a path winning, sorted.
write_manifest() {  # lines file, manifest
    {
        echo "# written by make install of TOLVA: the files it wrote and the directories it created"
        awk '{ key = $1 " " ($1 == "file" ? substr($0, length($1 $2) + 3) : substr($0, length($1) + 2))
               if (!(key in line)) order[++count] = key
               line[key] = $0 }
             END { for (i = 1; i <= count; ++i) print line[order[i]] }' "$1" | LC_ALL=C sort
    } > "$2.new"
    mv "$2.new" "$2"
}
