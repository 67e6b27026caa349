"""The erasefx frei0r plug-ins opened through ctypes, as a host opens them."""
import ctypes
import os

F0R_PARAM_BOOL, F0R_PARAM_DOUBLE, F0R_PARAM_COLOR, F0R_PARAM_POSITION, F0R_PARAM_STRING = range(5)


class PluginInfo(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("author", ctypes.c_char_p), ("plugin_type", ctypes.c_int),
                ("color_model", ctypes.c_int), ("frei0r_version", ctypes.c_int), ("major_version", ctypes.c_int),
                ("minor_version", ctypes.c_int), ("num_params", ctypes.c_int), ("explanation", ctypes.c_char_p)]


class ParamInfo(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("type", ctypes.c_int), ("explanation", ctypes.c_char_p)]


class Plugin:
    def __init__(self, path):
        self.path = path
        self.lib = ctypes.CDLL(path, mode=os.RTLD_LOCAL)
        self.lib.f0r_construct.restype = ctypes.c_void_p
        self.lib.f0r_construct.argtypes = [ctypes.c_uint, ctypes.c_uint]
        self.lib.f0r_destruct.argtypes = [ctypes.c_void_p]
        self.lib.f0r_set_param_value.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]
        self.lib.f0r_get_param_value.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]
        self.lib.f0r_update2.argtypes = [ctypes.c_void_p, ctypes.c_double] + [ctypes.c_void_p] * 4
        assert self.lib.f0r_init() == 1
        self.info = PluginInfo()
        self.lib.f0r_get_plugin_info(ctypes.byref(self.info))
        self.params = []
        for k in range(self.info.num_params):
            p = ParamInfo()
            self.lib.f0r_get_param_info(ctypes.byref(p), k)
            self.params.append((p.name.decode(), p.type))

    @property
    def name(self):
        return self.info.name.decode()

    def instance(self, width=8, height=8):
        inst = self.lib.f0r_construct(width, height)
        assert inst
        return Instance(self, inst, width, height)


class Instance:
    def __init__(self, plugin, handle, width, height):
        self.plugin, self.handle, self.width, self.height = plugin, handle, width, height

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.plugin.lib.f0r_destruct(self.handle)

    def set(self, index, value):
        kind = self.plugin.params[index][1]
        if kind == F0R_PARAM_STRING:
            v = ctypes.c_char_p(value.encode())
        else:
            v = ctypes.c_double(float(value))
        self.plugin.lib.f0r_set_param_value(self.handle, ctypes.byref(v), index)

    def get(self, index):
        kind = self.plugin.params[index][1]
        if kind == F0R_PARAM_STRING:
            v = ctypes.c_char_p()
            self.plugin.lib.f0r_get_param_value(self.handle, ctypes.byref(v), index)
            return v.value.decode()
        v = ctypes.c_double()
        self.plugin.lib.f0r_get_param_value(self.handle, ctypes.byref(v), index)
        return v.value

    def mix(self, a, b):
        """Mixes two RGBA pictures (bytes) at the parameters set."""
        n = self.width * self.height * 4
        assert len(a) == n and len(b) == n
        out = ctypes.create_string_buffer(n)
        self.plugin.lib.f0r_update2(self.handle, 0.0, a, b, None, out)
        return out.raw
