#!/usr/bin/env python3
"""Every text of the window has its English translation.

The committed translation is brought up to date with the sources by lupdate in a scratch
copy: a text added or changed in the sources without its translation shows as unfinished
there. Each entry must then be translated, not empty, and free of Japanese characters.
Usage: translations_test.py LUPDATE SOURCE_DIR TS_FILE
"""
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

JAPANESE = re.compile('[\u3000-\u30ff\u3400-\u9fff\uf900-\ufaff\uff00-\uffef]')


def faults(ts_path):
    found = []
    for context in ET.parse(ts_path).getroot().iter('context'):
        name = context.findtext('name')
        for message in context.iter('message'):
            source = message.findtext('source')
            translation = message.find('translation')
            kind = translation.get('type') if translation is not None else 'missing'
            text = translation.text if translation is not None else None
            if kind in ('unfinished', 'missing'):
                found.append(f'{name}: not translated: {source}')
            elif kind in ('vanished', 'obsolete'):
                continue
            elif not text:
                found.append(f'{name}: empty translation: {source}')
            elif JAPANESE.search(text):
                found.append(f'{name}: Japanese in the translation: {text}')
    return found


def main():
    lupdate, source_dir, ts_file = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as scratch:
        copy = f'{scratch}/quelbrin_en.ts'
        shutil.copyfile(ts_file, copy)
        subprocess.run([lupdate, f'{source_dir}/ui', f'{source_dir}/resources', '-ts', copy,
                        '-source-language', 'ja', '-target-language', 'en',
                        '-locations', 'none', '-no-obsolete', '-silent'], check=True)
        found = faults(copy)
    for fault in found:
        print(fault, file=sys.stderr)
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
