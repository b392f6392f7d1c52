"""The display mode of an X server through RandR, for the full-screen exit checks.

  randr.py current      prints the mode of the first CRTC as WIDTHxHEIGHT
  randr.py add WxH      makes mode WxH available on the first output (Xvfb offers only its own)
"""
import ctypes
import sys

x = ctypes.CDLL("libX11.so.6")
xr = ctypes.CDLL("libXrandr.so.2")


class ModeInfo(ctypes.Structure):
    _fields_ = [("id", ctypes.c_ulong), ("width", ctypes.c_uint), ("height", ctypes.c_uint),
                ("dotClock", ctypes.c_ulong), ("hSyncStart", ctypes.c_uint), ("hSyncEnd", ctypes.c_uint),
                ("hTotal", ctypes.c_uint), ("hSkew", ctypes.c_uint), ("vSyncStart", ctypes.c_uint),
                ("vSyncEnd", ctypes.c_uint), ("vTotal", ctypes.c_uint), ("name", ctypes.c_char_p),
                ("nameLength", ctypes.c_uint), ("modeFlags", ctypes.c_ulong)]


class Resources(ctypes.Structure):
    _fields_ = [("timestamp", ctypes.c_ulong), ("configTimestamp", ctypes.c_ulong),
                ("ncrtc", ctypes.c_int), ("crtcs", ctypes.POINTER(ctypes.c_ulong)),
                ("noutput", ctypes.c_int), ("outputs", ctypes.POINTER(ctypes.c_ulong)),
                ("nmode", ctypes.c_int), ("modes", ctypes.POINTER(ModeInfo))]


class CrtcInfo(ctypes.Structure):
    _fields_ = [("timestamp", ctypes.c_ulong), ("x", ctypes.c_int), ("y", ctypes.c_int),
                ("width", ctypes.c_uint), ("height", ctypes.c_uint), ("mode", ctypes.c_ulong),
                ("rotation", ctypes.c_ushort), ("noutput", ctypes.c_int),
                ("outputs", ctypes.POINTER(ctypes.c_ulong)), ("rotations", ctypes.c_ushort),
                ("npossible", ctypes.c_int), ("possible", ctypes.POINTER(ctypes.c_ulong))]


x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
xr.XRRGetScreenResources.restype = ctypes.POINTER(Resources)
xr.XRRGetScreenResources.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xr.XRRGetCrtcInfo.restype = ctypes.POINTER(CrtcInfo)
xr.XRRGetCrtcInfo.argtypes = [ctypes.c_void_p, ctypes.POINTER(Resources), ctypes.c_ulong]
xr.XRRCreateMode.restype = ctypes.c_ulong
xr.XRRCreateMode.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ModeInfo)]
xr.XRRAddOutputMode.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]

display = x.XOpenDisplay(None)
if not display:
    sys.exit("randr.py: cannot open the display")
root = x.XDefaultRootWindow(display)
resources = xr.XRRGetScreenResources(display, root)
if not resources or resources.contents.ncrtc < 1 or resources.contents.noutput < 1:
    sys.exit("randr.py: the server offers no RandR CRTC and output")
res = resources.contents

if sys.argv[1:2] == ["current"]:
    crtc = xr.XRRGetCrtcInfo(display, resources, res.crtcs[0]).contents
    print(f"{crtc.width}x{crtc.height}")
elif sys.argv[1:2] == ["add"] and len(sys.argv) == 3:
    width, height = map(int, sys.argv[2].split("x"))
    name = sys.argv[2].encode()
    mode = ModeInfo(width=width, height=height, dotClock=(width + 32) * (height + 4) * 60,
                    hSyncStart=width + 8, hSyncEnd=width + 16, hTotal=width + 32,
                    vSyncStart=height + 1, vSyncEnd=height + 2, vTotal=height + 4,
                    name=name, nameLength=len(name))
    xr.XRRAddOutputMode(display, res.outputs[0], xr.XRRCreateMode(display, root, ctypes.byref(mode)))
    x.XSync(display, 0)
    res = xr.XRRGetScreenResources(display, root).contents
    if not any(res.modes[i].width == width and res.modes[i].height == height for i in range(res.nmode)):
        sys.exit(f"randr.py: the server did not take the mode {sys.argv[2]}")
else:
    sys.exit(__doc__)
x.XCloseDisplay(display)
