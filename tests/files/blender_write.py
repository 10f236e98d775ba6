# Run by a test: blender -b --factory-startup --python blender_write.py -- FILE
# Keys a camera at frames 1, 26 and 51 (25 fps), exports it as FBX and prints
# at each key "KEY seconds|location|view direction|lens|sensor width" in
# Blender's world (metres, Z up).
import math
import sys

import bpy

args = sys.argv[sys.argv.index("--") + 1:]
bpy.ops.wm.read_factory_settings(use_empty=True)
scene = bpy.context.scene
scene.render.fps = 25
data = bpy.data.cameras.new("Lens")
cam = bpy.data.objects.new("Crane Camera", data)
scene.collection.objects.link(cam)
keys = [(1, (0, 0, 1), (90, 0, 0), 35), (26, (2, -1, 1.5), (80, 0, 20), 50), (51, (4, -3, 2), (70, 10, 45), 24)]
for frame, loc, rot, lens in keys:
    cam.location = loc
    cam.rotation_euler = [math.radians(a) for a in rot]
    data.lens = lens
    cam.keyframe_insert("location", frame=frame)
    cam.keyframe_insert("rotation_euler", frame=frame)
    data.keyframe_insert("lens", frame=frame)
bpy.ops.export_scene.fbx(filepath=args[0], bake_anim=True)
for frame, _, _, _ in keys:
    scene.frame_set(frame)
    m = cam.matrix_world
    look = [-m[r][2] for r in range(3)]  # Blender cameras look down their -Z
    print("KEY %r|%r %r %r|%r %r %r|%r|%r" % ((frame - 1) / 25.0, m[0][3], m[1][3], m[2][3], look[0], look[1],
                                             look[2], data.lens, data.sensor_width))
