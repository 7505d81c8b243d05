#!/usr/bin/env bash
# Makes a small catalogue medium in a folder: the installation configuration, the catalogue's
# project file, a stand-in catalogue program, data, documentation and logo folders, licence
# texts, the black list and the backup list, and two external installers (a shell script and a
# Windows program). Like a real medium it carries the built installer and its language files in
# its root, so the installer takes the medium from its own folder.
#
#   bash scripts/make-sample-medium.sh <folder> [--build-dir <build folder>] [--instdir <folder>]
#                                     [--failing-installer] [--escaping-names] [--symlink-loop]
#                                     [--data-mb <size>] [--pictures <count>] [--cd-set]
#                                     [--version <file version>]
#
# --build-dir: where the installer was built (default: build). --instdir: the installation folder
# the configuration names (default "\Korvane Sample", below the programs folder). The folder is
# made when missing; files of an earlier sample there are replaced.
# Variants of the medium:
#   --failing-installer  the runtime installer ends with exit code 7 after recording its arguments
#   --escaping-names     the black list, the backup list and a third external installer name
#                        places outside the medium and the installation folder ("..")
#   --symlink-loop       a folder of DATA holds a link to its own parent
#   --data-mb <size>     DATA/generated holds about that many megabytes of generated files
#   --pictures <count>   DATA/pictures holds that many small generated pictures (12 KiB, 100 a
#                        folder), a catalogue's many small files
#   --cd-set             a set of three CDs: the folder is the first disc, "<folder>-CD2" and
#                        "<folder>-CD3" beside it stand in for the other discs as they are mounted.
#                        The catalogue (project file, program, DATA with a file delivered in two
#                        parts, DOKU, LOGO, the texts and lists) lies in a ZIP archive spanned over
#                        the discs (ZMB.001, ZMB.002, ZMB.003, made by Info-ZIP's zip -s), with its
#                        directory in ZMB.ZFC on the first disc; each disc carries CdInfo.txt
#                        ("CD1", "CD2", "CD3"). The installer runs from a temporary copy of disc 1.
#   --version <version>  another release of the catalogue: the program carries that file version
#                        (default 2.4.0.17) and the catalogue data names it
#
# Run the installer on it (the configuration named, since the project file beside the installer
# would be chosen first):
#   <folder>/install -NOSINGLESTART <folder>/Install.cfg        the wizard
#   <folder>/install -NOSINGLESTART <folder>/Install.cfg 0      installs without questions
set -euo pipefail

usage() {
  echo "usage: $0 <folder> [--build-dir <build folder>] [--instdir <folder>] [--failing-installer] [--escaping-names]" \
       "[--symlink-loop] [--data-mb <size>] [--pictures <count>] [--cd-set] [--version <file version>]" >&2
  exit 2
}

medium=""
build_dir=""
inst_dir='\Korvane Sample'
failing_installer=0
escaping_names=0
symlink_loop=0
data_mb=0
pictures=0
cd_set=0
version=2.4.0.17
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build_dir="${2:?--build-dir needs a folder}"; shift 2 ;;
    --instdir) inst_dir="${2:?--instdir needs a folder}"; shift 2 ;;
    --failing-installer) failing_installer=1; shift ;;
    --escaping-names) escaping_names=1; shift ;;
    --symlink-loop) symlink_loop=1; shift ;;
    --data-mb) data_mb="${2:?--data-mb needs a size}"; shift 2 ;;
    --pictures) pictures="${2:?--pictures needs a count}"; shift 2 ;;
    --cd-set) cd_set=1; shift ;;
    --version) version="${2:?--version needs a file version}"; shift 2 ;;
    -*) usage ;;
    *) [ -z "$medium" ] || usage; medium="$1"; shift ;;
  esac
done
[ -n "$medium" ] || usage
medium=$(realpath -m -- "$medium")
repository=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(realpath -m -- "${build_dir:-$repository/build}")
program="$build_dir/bin/install"
if [ ! -x "$program" ]; then
  echo "$program is missing: build the installer first (bash scripts/build.sh)" >&2
  exit 1
fi
shopt -s nullglob
languages=("$build_dir"/bin/install_lang_*)
shopt -u nullglob
if [ ${#languages[@]} -eq 0 ]; then
  echo "the installer's language files are missing in $build_dir/bin" >&2
  exit 1
fi

# Texts of the configuration are XML: the installation folder is escaped for it.
xml_escape() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g' <<<"$1"; }

mkdir -p "$medium"
cd "$medium"

# ---- The installer and its language files -------------------------------------------------------
cp -f "$program" install
cp -f "${languages[@]}" .

# ---- The installation configuration ------------------------------------------------------------
escaping_installer=""
if [ "$escaping_names" = 1 ]; then
  # An installer named outside the medium: refused, never started.
  escaping_installer='<Install2>
<InstName><DE>sAusbrecher</DE><EN>sEscaper</EN></InstName>
<InstallExe>s..\outside\escape.sh</InstallExe>
<NoSkip>bFalse</NoSkip>
</Install2>
'
fi
cat >Install.cfg <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<KORVANE Version="1.1"$([ "$cd_set" = 1 ] && printf ' CDSATZ="True"')>
<INSTALL Product="KS-0001">
<INSTDIR>s$(xml_escape "$inst_dir")</INSTDIR>
<INSTALLMODI>lsVOLL|sCD|sNETZWERK</INSTALLMODI>
<SELECTMODE>sVOLL</SELECTMODE>
<AVAILLANG>lsDE|sEN</AVAILLANG>
<INSTSPRACHE>sEN</INSTSPRACHE>
<INSTVIEWERSPRACHE>sEN</INSTVIEWERSPRACHE>
<INSTNAME><DE>sKorvane Beispielkatalog</DE><EN>sKorvane Sample Catalogue</EN></INSTNAME>
<COPYRIGHT><DE>s(c) Korvane GmbH</DE><EN>s(c) Korvane GmbH</EN></COPYRIGHT>
<APPEXENAME>sOrl.exe</APPEXENAME>
<INSTALLGROUP><DE>sKorvane Beispiel</DE><EN>sKorvane Sample</EN></INSTALLGROUP>
<INSTALLICONNAME><DE>sBeispielkatalog</DE><EN>sSample Catalogue</EN></INSTALLICONNAME>
<USERDOKULINKNAME><DE>sSchnellstart</DE><EN>sQuick start</EN></USERDOKULINKNAME>
<USERDOCU><DE>s\DOKU\Schnellstart.txt</DE><EN>s\DOKU\Quickstart.txt</EN></USERDOCU>
<ALLUSERS>bFalse</ALLUSERS>
<MAKEDESKTOPLINK>bTrue</MAKEDESKTOPLINK>
<MAKEHANDBUCHLINK>bTrue</MAKEHANDBUCHLINK>
<STARTAFTERINST>bFalse</STARTAFTERINST>
$([ "$cd_set" = 1 ] && printf '<Files2GB Count="1">\n<File0>s\\DATA\\big.db</File0>\n</Files2GB>')
<ExtInstaller Count="$((escaping_names ? 3 : 2))">
<Install0>
<InstName><DE>sBeispiel-Laufzeitumgebung</DE><EN>sSample runtime</EN></InstName>
<InstallExe>sExtInstaller\runtime\setup.sh</InstallExe>
<NoSkip>bTrue</NoSkip>
<Params Count="3">
<Param0 Value="--target=" Variable="[InstallFolder]"/>
<Param1 Value="--language=" Variable="[INSTLANGUAGE]"/>
<Param2 Value="--voll" Condition="SELECTMODE=VOLL"/>
</Params>
</Install0>
<Install1>
<InstName><DE>sWindows-Treiber</DE><EN>sWindows driver</EN></InstName>
<InstallExe>sExtInstaller\driver\setup.exe</InstallExe>
<NoSkip>bFalse</NoSkip>
<Params Count="1">
<Param0 Value="/S"/>
</Params>
</Install1>
${escaping_installer}</ExtInstaller>
</INSTALL>
<VIEWER>
<Kennung>sKS-0001</Kennung>
<LANGUAGES>lsDE|sEN</LANGUAGES>
</VIEWER>
<DATABASE>
<TYP>sH2Database</TYP>
<LANGUAGES>lsDE|sEN</LANGUAGES>
</DATABASE>
</KORVANE>
EOF

# ---- The catalogue's project file, as it runs from the medium ---------------------------------
cat >Orl.vqk <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<KORVANE Version="1.1">
<VIEWER>
<Kennung>sKS-0001</Kennung>
<CD-Start>bTrue</CD-Start>
<LANGUAGES>lsDE|sEN</LANGUAGES>
</VIEWER>
<DATABASE>
<TYP>sH2Database</TYP>
<LANGUAGES>lsDE|sEN</LANGUAGES>
<H2Database>
<Verzeichnis>
<Local>sDATA</Local>
<Data>sDATA</Data>
</Verzeichnis>
</H2Database>
</DATABASE>
</KORVANE>
EOF

# ---- The stand-in catalogue program -----------------------------------------------------------
# Named as on Windows media without its ".exe"; the installer tries the name both ways. The
# version block after the end of the script is what the installer reads as the program's version.
cat >Orl <<EOF
#!/bin/sh
# Stand-in for the catalogue program of the sample medium: says where it runs and ends.
echo "Korvane sample catalogue in \$(dirname "\$0"), arguments: \$*"
exit 0
ORL-VERSIONINFO
FileVersion=$version
ProductName=Korvane Sample Catalogue
END-ORL-VERSIONINFO
EOF
chmod 755 Orl

# ---- Data, documentation and logos ------------------------------------------------------------
mkdir -p DATA DOKU LOGO/PRINT ADOBE
printf 'KS-0001 sample catalogue data, release %s\n' "$version" >DATA/catalogue.dat
printf 'part;name;price\n1000;Sample bolt;0.10\n1001;Sample nut;0.05\n' >DATA/parts.csv
printf 'Kurzanleitung des Beispielkatalogs.\n' >DOKU/Schnellstart.txt
printf 'Quick start of the sample catalogue.\n' >DOKU/Quickstart.txt
printf 'Korvane logo placeholder\n' >LOGO/logo.txt
printf 'Korvane print logo placeholder\n' >LOGO/PRINT/print-logo.txt
# A folder the installation never copies.
printf 'Not installed: the document reader of Windows media.\n' >ADOBE/readme.txt

# ---- Licence texts ----------------------------------------------------------------------------
printf 'Lizenzbedingungen des Korvane-Beispielkatalogs.\nNur zum Ausprobieren.\n' >DE_licence.txt
printf 'Licence terms of the Korvane sample catalogue.\nFor trying out only.\n' >EN_licence.txt

# ---- Black list and backup list ---------------------------------------------------------------
# Files of an earlier installation: the black list removes them (kept in the backup folder), the
# backup list keeps a copy before the new files come.
printf 'obsolete.dat\nOLDPLUGIN\n' >BlackList.txt
printf 'DATA\\parts.csv\n' >Backuplist.txt
if [ "$escaping_names" = 1 ]; then
  # Names that lead out of the installation folder: to be refused, never followed.
  printf '..\\outside\\victim.txt\n/etc/hostname\n' >>BlackList.txt
  printf '..\\outside\\kept.txt\n' >>Backuplist.txt
fi

# ---- External installers ----------------------------------------------------------------------
mkdir -p ExtInstaller/runtime ExtInstaller/driver
cat >ExtInstaller/runtime/setup.sh <<'EOF'
#!/bin/sh
# Sample runtime installer: records the arguments it was given, one a line, in
# <target>/SampleRuntime/installed.txt, and fails without a target.
target=""
for argument in "$@"; do
  case "$argument" in
    --target=*) target="${argument#--target=}" ;;
  esac
done
if [ -z "$target" ]; then
  echo "sample runtime: no --target given" >&2
  exit 1
fi
mkdir -p "$target/SampleRuntime" || exit 1
for argument in "$@"; do printf '%s\n' "$argument"; done >"$target/SampleRuntime/installed.txt"
EOF
if [ "$failing_installer" = 1 ]; then printf 'exit 7\n' >>ExtInstaller/runtime/setup.sh; fi
chmod 755 ExtInstaller/runtime/setup.sh
# A Windows program (the "MZ" mark of its header and no more): never started on this system.
printf 'MZ\220\000\003\000\000\000This program cannot be run in DOS mode.\r\n' >ExtInstaller/driver/setup.exe

if [ "$symlink_loop" = 1 ]; then
  mkdir -p DATA/loop
  ln -sfn .. DATA/loop/parent
fi
if [ "$data_mb" -gt 0 ]; then
  # A catalogue's data: many small pictures and documents, some larger files, random bytes that no
  # file system stores sparsely. Sizes cycle 4 KiB, 16 KiB, 64 KiB, 256 KiB, 1 MiB, 4 MiB, 50
  # files a folder.
  sizes=(4 16 64 256 1024 4096)
  remaining=$((data_mb * 1024))
  n=0
  while [ "$remaining" -gt 0 ]; do
    size=${sizes[$((n % ${#sizes[@]}))]}
    [ "$size" -gt "$remaining" ] && size=$remaining
    folder="DATA/generated/part$((n / 50))"
    mkdir -p "$folder"
    head -c "$((size * 1024))" /dev/urandom >"$folder/file$n.bin"
    remaining=$((remaining - size))
    n=$((n + 1))
  done
fi
if [ "$pictures" -gt 0 ]; then
  # 12 KiB each, a folder's pictures cut from one stream of random bytes.
  for ((first = 0; first < pictures; first += 100)); do
    count=$((pictures - first < 100 ? pictures - first : 100))
    folder="DATA/pictures/part$((first / 100))"
    mkdir -p "$folder"
    head -c $((count * 12288)) /dev/urandom | split -b 12288 -d -a 3 --additional-suffix=.png - "$folder/pic"
  done
fi

if [ "$cd_set" = 1 ]; then
  # The catalogue goes into the set's archive; the first disc keeps the installer, its
  # configuration, and what the installer reads from the medium itself.
  command -v zip >/dev/null || { echo "zip is missing: bash scripts/install-deps.sh" >&2; exit 1; }
  mkdir -p DATA/set
  # Enough data for volumes of 64 KiB at least, files running over a volume's end, and a file
  # delivered in two parts (DATA\big.db, listed under Files2GB).
  head -c 200000 /dev/urandom >DATA/set/pictures.bin
  seq 1 12000 >DATA/set/numbers.txt
  head -c 40000 /dev/urandom >DATA/big000.001
  head -c 30000 /dev/urandom >DATA/big000.002
  packed=(Orl.vqk Orl DATA DOKU LOGO DE_licence.txt EN_licence.txt BlackList.txt Backuplist.txt)
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # Volumes of two fifths of the packed catalogue: three volumes.
  zip -q -r "$work/whole.zip" "${packed[@]}"
  packed_kb=$(($(stat -c %s "$work/whole.zip") / 1024))
  split_kb=$((packed_kb * 2 / 5 + 1 > 64 ? packed_kb * 2 / 5 + 1 : 64))
  rm -f "$work/whole.zip"
  zip -q -r -s "${split_kb}k" "$work/set.zip" "${packed[@]}"
  rm -rf Orl.vqk Orl DATA DOKU LOGO
  rm -rf ZMB.* "$medium-CD2" "$medium-CD3"
  volumes=("$work"/set.z[0-9][0-9] "$work/set.zip")
  if [ ${#volumes[@]} -ne 3 ]; then
    echo "the archive came out in ${#volumes[@]} volumes, not 3" >&2
    exit 1
  fi
  for n in 1 2 3; do
    disc="$medium"
    [ "$n" -gt 1 ] && disc="$medium-CD$n"
    mkdir -p "$disc"
    cp "${volumes[$((n - 1))]}" "$disc/ZMB.00$n"
    printf 'CD%s\r\n' "$n" >"$disc/CdInfo.txt"
  done
  # The directory's copy: the directory records and the end record, from the archive's end.
  directory_size=$(tail -c 22 "$work/set.zip" | od -An -tu4 -j12 -N4 | tr -d ' ')
  cat "${volumes[@]}" | tail -c "$((directory_size + 22))" >ZMB.ZFC
fi

echo "Sample medium ready in $(pwd)"
