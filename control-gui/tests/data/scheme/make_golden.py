# Golden scheme records written by hand from the format table (not by the program's writer).
import struct, sys
def i32(v): return struct.pack('>i', v)
def i16(v): return struct.pack('>h', v)
def dbl(v): return struct.pack('>d', v)
def pt(x, y): return dbl(x) + dbl(y)
def s(t):
    b = t.encode('utf-16-be'); return struct.pack('>I', len(b)) + b
def head(ver, count=1): return struct.pack('>I', 0xDEADBEEF) + i32(ver) + i32(count)
TEXT_FONT = 'Sans Serif,12,-1,5,50,0,0,0,0,0'
AREA_FONT = 'Sans Serif,14,-1,5,75,0,0,0,0,0'
def element(ver):
    r = i32(65551) + pt(48, -24) + dbl(3.0) + i16(36) + s('Шлюз <1>') + i32(17)
    if ver >= 3: r += i32(5)
    return r
def text(ver):
    r = i32(65539) + pt(120.5, 36) + dbl(1000.0) + s('Зал 1')
    if ver >= 3: r += i32(0) + s(TEXT_FONT) + s('#ff0000') + i32(130)
    return r
def area(ver):
    r = i32(65552) + pt(240, 96) + dbl(1.0) + i32(400) + i32(200) + i32(5) + i32(0) + i32(0) + s('Аппаратная') + pt(0, -20)
    if ver >= 4: r += s(AREA_FONT) + s('#0000ff')
    return r
for ver in (2, 3, 4):
    for name, fn in (('element', element), ('text', text), ('area', area)):
        if name == 'area' and ver == 2: continue
        open('v%d_%s.bin' % (ver, name), 'wb').write(head(ver) + fn(ver))
