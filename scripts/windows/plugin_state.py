#!/usr/bin/env python3
"""Reads and edits the plug-in's saved states as the renderer writes them
(--save-state): the framework's binary XML (a magic number, a length, the XML
text), holding for VST3 the host's wrapper with the plug-in's own state in the
framework's base64. Used by scripts/test-windows.sh to carry states between the Linux and
the Windows builds.

  plugin_state.py summary FILE            the plug-in's settings, one per line
  plugin_state.py set-path FILE OUT SLOT PATH
                                           the same state, slot SLOT naming PATH
"""
import struct
import sys
import xml.etree.ElementTree as ET

MAGIC = 0x21324356


def read_binary_xml(data):
    magic, size = struct.unpack_from("<II", data, 0)
    if magic != MAGIC or size + 8 > len(data):
        raise SystemExit("not a saved state of the framework")
    return ET.fromstring(data[8:8 + size].rstrip(b"\0").decode("utf-8"))


def write_binary_xml(element):
    text = ET.tostring(element, encoding="unicode").encode("utf-8") + b"\0"
    return struct.pack("<II", MAGIC, len(text)) + text


# The framework's own base64 (MemoryBlock::toBase64Encoding): the byte count,
# a dot, then 6-bit groups taken from the bytes' bits lowest first, written
# with this table.
JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_base64_decode(text):
    size, _, digits = text.strip().partition(".")
    if not size.isdigit():
        raise SystemExit("not the framework's base64 in the host's state")
    bits = 0
    for i, c in enumerate(digits):
        bits |= JUCE_BASE64.index(c) << (i * 6)
    return bits.to_bytes(int(size) + 1, "little")[:int(size)]


def juce_base64_encode(data):
    bits = int.from_bytes(data, "little")
    count = (len(data) * 8 + 5) // 6
    return f"{len(data)}." + "".join(JUCE_BASE64[(bits >> (i * 6)) & 63] for i in range(count))


def load(path):
    data = open(path, "rb").read()
    head = read_binary_xml(data)
    if head.tag == "VST3PluginState":
        component = head.find("IComponent")
        return head, read_binary_xml(juce_base64_decode(component.text or ""))
    return None, head


def save(path, head, plugin):
    blob = write_binary_xml(plugin)
    if head is not None:
        head.find("IComponent").text = juce_base64_encode(blob)
        blob = write_binary_xml(head)
    open(path, "wb").write(blob)


def summary(plugin):
    lines = []
    for key, value in sorted(plugin.attrib.items()):
        lines.append(f"state {key}={value}")
    for param in plugin.iter("PARAM"):
        lines.append(f"parameter {param.get('id')}={param.get('value')}")
    for element in plugin:
        if element.tag == "PARAM":
            continue
        for child in [element] + list(element):
            if child.tag == "PARAM" or (child is element and len(list(element)) > 0):
                continue
            attributes = " ".join(f"{k}={v}" for k, v in sorted(child.attrib.items()) if k != "loaded")
            lines.append(f"{child.tag} {attributes}")
    return sorted(lines)


def main(argv):
    if len(argv) >= 2 and argv[0] == "summary":
        print("\n".join(summary(load(argv[1])[1])))
    elif len(argv) == 5 and argv[0] == "set-path":
        head, plugin = load(argv[1])
        # SLOT counts from 1, as the renderer's --slot does; the state from 0.
        slot = [e for e in plugin.iter() if e.get("slot") == str(int(argv[3]) - 1) and "path" in e.attrib]
        if not slot:
            raise SystemExit(f"no slot {argv[3]} in {argv[1]}")
        slot[0].set("path", argv[4])
        slot[0].attrib.pop("loaded", None)
        save(argv[2], head, plugin)
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
