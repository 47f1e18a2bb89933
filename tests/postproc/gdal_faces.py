#!/usr/bin/python3
"""Compares our polygons with the faces GDAL builds from the same lines.

usage: gdal_faces.py LINES.mif POLYGONS.mif [LAYER]

LINES.mif holds the line work the polygons were built from; POLYGONS.mif the
polygons (closed polylines whose LayerNo is LAYER, default 90). GDAL nodes the
lines (a union, which splits them wherever they meet) and polygonizes them: every
face of the line work, islands included, dangling lines and bridges dropped.

A face with holes is matched by its outer ring: one closed line cannot hold a hole,
so an island is a polygon of its own and the polygon around it keeps the island's
area. Faces and polygons are paired one to one when their outer rings agree (area
within 1e-6 relative, centroids within 0.01 px, symmetric difference within 1e-6
of the area).

Prints one JSON object: faces, polygons, matched, invalid (our rings GDAL finds
invalid), faces_with_holes, gdal_only and ours_only (each a list of
[area, centroid x, centroid y], largest first, at most 20), and sql_faces and
sql_matched: the faces of ST_Polygonize in ogr's SQLite dialect (the faces that make
one valid multipolygon, islands in holes left out) and how many are ours.
"""
import collections
import json
import sys

from osgeo import ogr

ogr.UseExceptions()


def read_lines(path):
    ds = ogr.Open(path)
    lines = ogr.Geometry(ogr.wkbMultiLineString)
    for feature in ds.GetLayer(0):
        g = feature.GetGeometryRef()
        if g is None:
            continue
        t = ogr.GT_Flatten(g.GetGeometryType())
        if t == ogr.wkbLineString:
            lines.AddGeometry(g)
        elif t == ogr.wkbMultiLineString:
            for i in range(g.GetGeometryCount()):
                lines.AddGeometry(g.GetGeometryRef(i))
    return lines


def ring_polygon(points):
    ring = ogr.Geometry(ogr.wkbLinearRing)
    for p in points:
        ring.AddPoint_2D(p[0], p[1])
    if points[0][:2] != points[-1][:2]:
        ring.AddPoint_2D(points[0][0], points[0][1])
    polygon = ogr.Geometry(ogr.wkbPolygon)
    polygon.AddGeometry(ring)
    return polygon


def read_polygons(path, layer):
    ds = ogr.Open(path)
    polygons = []
    for feature in ds.GetLayer(0):
        g = feature.GetGeometryRef()
        if g is None or str(feature.GetField('LayerNo')).strip() != str(layer):
            continue
        t = ogr.GT_Flatten(g.GetGeometryType())
        if t == ogr.wkbLineString:
            polygons.append(ring_polygon(g.GetPoints()))
        elif t == ogr.wkbPolygon:
            polygons.append(g.Clone())
    return polygons


def match(shells, ours):
    """Pairs each outer ring with an unpaired polygon of ours: the rings left over
    (area and centroid) and which of ours were taken."""
    cell = 50.0
    grid = collections.defaultdict(list)
    for i, p in enumerate(ours):
        c = p.Centroid()
        grid[(int(c.GetX() // cell), int(c.GetY() // cell))].append(i)
    taken = [False] * len(ours)
    unmatched = []
    for shell in shells:
        a, c = shell.GetArea(), shell.Centroid()
        cx, cy = int(c.GetX() // cell), int(c.GetY() // cell)
        found = None
        for i in (i for dx in (-1, 0, 1) for dy in (-1, 0, 1) for i in grid[(cx + dx, cy + dy)]):
            if taken[i]:
                continue
            b, oc = ours[i].GetArea(), ours[i].Centroid()
            if abs(a - b) > 1e-6 * max(a, b) + 1e-4:
                continue
            if abs(oc.GetX() - c.GetX()) > 0.01 or abs(oc.GetY() - c.GetY()) > 0.01:
                continue
            difference = shell.SymDifference(ours[i])
            if difference is not None and difference.GetArea() > 1e-6 * a + 1e-4:
                continue
            found = i
            break
        if found is None:
            unmatched.append([a, c.GetX(), c.GetY()])
        else:
            taken[found] = True
    return unmatched, taken


def sql_polygonize(path):
    ds = ogr.Open(path)
    table = ds.GetLayer(0).GetName()
    result = ds.ExecuteSQL('SELECT ST_Polygonize(geometry) AS geometry FROM '
                           '(SELECT ST_Union(geometry) AS geometry FROM "%s")' % table, dialect='SQLite')
    feature = result.GetNextFeature()
    geometry = feature.GetGeometryRef().Clone() if feature and feature.GetGeometryRef() else None
    del feature
    ds.ReleaseResultSet(result)
    if geometry is None:
        return []
    return [geometry.GetGeometryRef(i).Clone() for i in range(geometry.GetGeometryCount())]


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    layer = sys.argv[3] if len(sys.argv) == 4 else '90'
    lines = read_lines(sys.argv[1])
    faces = lines.Union(lines).Polygonize()
    faces = [faces.GetGeometryRef(i).Clone() for i in range(faces.GetGeometryCount())] if faces else []
    shells = [ring_polygon(f.GetGeometryRef(0).GetPoints()) for f in faces]
    ours = read_polygons(sys.argv[2], layer)

    gdal_only, taken = match(shells, ours)
    # The same through the SQLite dialect: ST_Polygonize there keeps only the faces
    # that make one valid multipolygon (an island inside a hole is left out), so each
    # of its faces is one of ours, not the other way round.
    sql_shells = [ring_polygon(f.GetGeometryRef(0).GetPoints()) for f in sql_polygonize(sys.argv[1])]
    sql_unmatched, _ = match(sql_shells, ours)
    ours_only = []
    for i, p in enumerate(ours):
        if not taken[i]:
            c = p.Centroid()
            ours_only.append([p.GetArea(), c.GetX(), c.GetY()])
    gdal_only.sort(reverse=True)
    ours_only.sort(reverse=True)
    print(json.dumps({
        'faces': len(faces),
        'polygons': len(ours),
        'matched': len(faces) - len(gdal_only),
        'invalid': sum(1 for p in ours if not p.IsValid()),
        'faces_with_holes': sum(1 for f in faces if f.GetGeometryCount() > 1),
        'sql_faces': len(sql_shells),
        'sql_matched': len(sql_shells) - len(sql_unmatched),
        'gdal_only': gdal_only[:20],
        'ours_only': ours_only[:20],
    }))


if __name__ == '__main__':
    main()
