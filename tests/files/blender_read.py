# Run by a test: blender -b --factory-startup --python blender_read.py -- FILE FRAME...
# Imports an FBX file and prints, for every camera at each frame, its world
# matrix and lens as "SAMPLE name frame m00 m01 ... m33 lens".
import sys

import bpy

args = sys.argv[sys.argv.index("--") + 1:]
bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.import_scene.fbx(filepath=args[0])
scene = bpy.context.scene
print("FPS %r" % (scene.render.fps / scene.render.fps_base))
for o in scene.objects:
    print("OBJECT %s|%s|%s" % (o.name, o.type, o.parent.name if o.parent else ""))
for frame in [float(f) for f in args[1:]]:
    scene.frame_set(int(frame), subframe=frame - int(frame))
    for o in scene.objects:
        if o.type != 'CAMERA':
            continue
        m = o.matrix_world
        values = " ".join("%.9g" % m[r][c] for r in range(4) for c in range(4))
        print("SAMPLE %s|%r|%s|%.9g" % (o.name, frame, values, o.data.lens))
