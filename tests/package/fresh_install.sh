#!/usr/bin/env bash
# The Debian package as a user meets it, for a brand-new Debian 12 root (outside the test
# command; ../shared/tools/fresh-debian runs it there):
#   fresh-debian -- tests/package/fresh_install.sh
# Builds the package, takes the machine back to the packages it had before (so that the install
# has to pull the run-time libraries itself), installs it with apt, plays --version from /root,
# checks the screensaver's files, purges it and compares every file of the system with the list
# taken before the install.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
installed() { dpkg-query -W -f='${db:Status-Status} ${Package}\n' | sed -n 's/^installed //p' | sort; }
files() {
    find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /tmp -o -path /run \
        -o -path "$root" -o -path /var/cache -o -path /var/log -o -path /var/lib/apt \
        -o -path /var/lib/dpkg \) -prune -o -print | sort
}
export DEBIAN_FRONTEND=noninteractive

installed >"$work/packages-before"
"$root/scripts/package"
cp "$root"/build-package/velmoran_*_*.deb "$work/"
deb=$(ls "$work"/velmoran_*_*.deb)

echo "fresh_install: removing what building needed"
installed >"$work/packages-built"
comm -13 "$work/packages-before" "$work/packages-built" >"$work/added"
xargs -r apt-get purge -y -q --autoremove <"$work/added" >/dev/null
files >"$work/files-before"

echo "fresh_install: apt install ./$(basename "$deb")"
apt-get install -y -q --no-install-recommends "$deb" | grep -E '^(Setting up|Unpacking) ' || true
(cd /root && velmoran --version)
for f in /usr/libexec/xscreensaver/velmoran /usr/share/xscreensaver/config/velmoran.xml \
    /usr/share/velmoran/intro.pcx /usr/share/man/man6/velmoran.6.gz \
    /usr/share/applications/velmoran.desktop /usr/share/doc/velmoran/README.md.gz \
    /usr/share/doc/velmoran/how-it-works.md.gz /usr/share/doc/velmoran/img/fade.png; do
    [ -e "$f" ] && echo "fresh_install: in place: $f" || { echo "fresh_install: missing $f" >&2; exit 1; }
done

echo "fresh_install: apt purge velmoran"
apt-get purge -y -q --autoremove velmoran >/dev/null
files >"$work/files-after"
if ! diff "$work/files-before" "$work/files-after"; then
    echo "fresh_install: the purge left the files above" >&2
    exit 1
fi
echo "fresh_install: purged, no file left ($(wc -l <"$work/files-before") files compared)"
