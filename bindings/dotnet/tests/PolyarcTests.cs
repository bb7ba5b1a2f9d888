// Tests of the C# binding, run under Mono against the native library: the C
// end-to-end checks through the safe wrapper (the typical request's exact
// vertices, every combine operation, rejections) and through the raw P/Invoke
// declarations (exact arrays, null outputs, FREE_offset_data), plus round
// trips of shapes with arcs. Exits non-zero when a check fails.
using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using PolyarcDotNet;

static class PolyarcTests
{
    static int failures;
    static int checks;

    static void Check(bool condition, string what)
    {
        ++checks;
        if (condition) return;
        ++failures;
        Console.Error.WriteLine("check failed: " + what);
    }

    static void Near(double actual, double expected, double within, string what)
    {
        Check(Math.Abs(actual - expected) < within, string.Format("{0}: {1:R}, expected {2:R}", what, actual, expected));
    }

    // The raw exports again, with the output pointers as plain addresses so
    // that a test can pass null for one.
    [DllImport("polyarc", EntryPoint = "offset", CallingConvention = CallingConvention.Cdecl)]
    static extern int OffsetWithNullCounts(int options, double tolerance, double distance, double[] vertices,
                                           int vertexCount, IntPtr vertexCounts, out IntPtr coordinates);

    [DllImport("polyarc", EntryPoint = "COMBINE", CallingConvention = CallingConvention.Cdecl)]
    static extern void CombineWithNullSecondCount(int operation, double tolerance, double[] verticesA, int vertexCountA,
                                                  double[] verticesB, int vertexCountB, out int firstPolylineCount,
                                                  IntPtr secondPolylineCount, out IntPtr firstVertexCounts,
                                                  out IntPtr firstCoordinates, out IntPtr secondVertexCounts,
                                                  out IntPtr secondCoordinates);

    [DllImport("polyarc", EntryPoint = "FREE_offset_data", CallingConvention = CallingConvention.Cdecl)]
    static extern void FreeAtAddress(IntPtr arrayVariable);

    static readonly double QuarterArc = Math.Tan(Math.PI / 8);
    static readonly double[] SquareArray = { 0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0, 0, 0, 0 };

    static Polyline Rectangle(double x0, double y0, double x1, double y1)
    {
        return new Polyline(new[] { new Vertex(x0, y0), new Vertex(x1, y0), new Vertex(x1, y1), new Vertex(x0, y1) }, true);
    }

    // Two half circles, counter-clockwise, starting at the leftmost point.
    static Polyline Circle(double cx, double cy, double r)
    {
        return new Polyline(new[] { new Vertex(cx - r, cy, 1), new Vertex(cx + r, cy, 1) }, true);
    }

    // Signed area of a closed polyline with arcs, independent of the library:
    // the shoelace over the chords plus each arc's circular segment.
    static double Area(Polyline p)
    {
        double area = 0;
        int n = p.Vertices.Count;
        for (int i = 0; i < n; ++i)
        {
            Vertex a = p.Vertices[i], b = p.Vertices[(i + 1) % n];
            area += (a.X * b.Y - b.X * a.Y) / 2;
            if (a.Bulge == 0) continue;
            double chord = Math.Sqrt((b.X - a.X) * (b.X - a.X) + (b.Y - a.Y) * (b.Y - a.Y));
            double theta = 4 * Math.Atan(Math.Abs(a.Bulge));
            double r = chord / (2 * Math.Sin(theta / 2));
            area += Math.Sign(a.Bulge) * r * r * (theta - Math.Sin(theta)) / 2;
        }
        return area;
    }

    static double RegionArea(CombineResult result)
    {
        double area = 0;
        foreach (Polyline p in result.Boundaries) area += Math.Abs(Area(p));
        foreach (Polyline p in result.Holes) area -= Math.Abs(Area(p));
        return area;
    }

    // The typical request through the wrapper: one closed polyline of 8
    // vertices, the sides moved out by 1 and a quarter arc at each corner.
    static void TypicalRequestGivesTheRoundedSquare()
    {
        var expected = new[] {
            new Vertex(0, -1), new Vertex(10, -1, QuarterArc), new Vertex(11, 0), new Vertex(11, 10, QuarterArc),
            new Vertex(10, 11), new Vertex(0, 11, QuarterArc), new Vertex(-1, 10), new Vertex(-1, 0, QuarterArc) };
        List<Polyline> result = Polyarc.Offset(Rectangle(0, 0, 10, 10), -1.0, new OffsetOptions());
        Check(result.Count == 1, "typical request: one polyline");
        if (result.Count != 1) return;
        Check(result[0].Closed, "typical request: closed");
        Check(result[0].Vertices.Count == 8, "typical request: 8 vertices");
        for (int i = 0; i < expected.Length && i < result[0].Vertices.Count; ++i)
        {
            Vertex v = result[0].Vertices[i];
            Near(v.X, expected[i].X, 1e-12, "typical request x " + i);
            Near(v.Y, expected[i].Y, 1e-12, "typical request y " + i);
            Near(v.Bulge, expected[i].Bulge, 1e-12, "typical request bulge " + i);
        }
        Near(Area(result[0]), 140 + Math.PI, 1e-9, "typical request area");
        // Null options are the defaults.
        List<Polyline> again = Polyarc.Offset(Rectangle(0, 0, 10, 10), -1.0);
        Check(again.Count == 1 && again[0].Vertices.Count == 8 && again[0].Vertices[1].Equals(result[0].Vertices[1]),
              "default options give the typical request");
    }

    // The same request through the raw exports: count array [9], 27 doubles,
    // the first vertex repeated exactly; FREE_offset_data clears the variable
    // and is harmless a second time or with a null address.
    static void RawTypicalRequestAndRelease()
    {
        IntPtr counts, coordinates;
        int n = NativeMethods.offset(1, 1e-6, -1.0, SquareArray, 5, out counts, out coordinates);
        Check(n == 1, "raw typical request returns 1");
        Check(counts != IntPtr.Zero && coordinates != IntPtr.Zero, "raw typical request stores both arrays");
        if (n == 1 && counts != IntPtr.Zero)
        {
            var c = new int[1];
            Marshal.Copy(counts, c, 0, 1);
            Check(c[0] == 9, "raw count array is [9]");
            var xyb = new double[27];
            Marshal.Copy(coordinates, xyb, 0, 27);
            double[] expected = { 0, -1, 0, 10, -1, QuarterArc, 11, 0, 0, 11, 10, QuarterArc, 10, 11, 0, 0, 11,
                                  QuarterArc, -1, 10, 0, -1, 0, QuarterArc, 0, -1, 0 };
            for (int k = 0; k < 27; ++k) Near(xyb[k], expected[k], 1e-12, "raw coordinate " + k);
            Check(xyb[24] == xyb[0] && xyb[25] == xyb[1] && xyb[26] == xyb[2], "raw: first vertex repeated exactly");
        }
        NativeMethods.FREE_offset_data(ref counts);
        NativeMethods.FREE_offset_data(ref coordinates);
        Check(counts == IntPtr.Zero && coordinates == IntPtr.Zero, "FREE_offset_data sets the variables to null");
        NativeMethods.FREE_offset_data(ref counts);
        FreeAtAddress(IntPtr.Zero);

        // Rejected input (one vertex): 0 with null arrays.
        n = NativeMethods.offset(1, 1e-6, 1.0, SquareArray, 1, out counts, out coordinates);
        Check(n == 0 && counts == IntPtr.Zero && coordinates == IntPtr.Zero, "raw: one vertex is rejected");
        // Too far inwards: 0, but empty arrays are stored and must be released.
        n = NativeMethods.offset(1, 1e-6, 6.0, SquareArray, 5, out counts, out coordinates);
        Check(n == 0 && counts != IntPtr.Zero && coordinates != IntPtr.Zero, "raw: vanished offset stores arrays");
        NativeMethods.FREE_offset_data(ref counts);
        NativeMethods.FREE_offset_data(ref coordinates);
    }

    static void NullOutputsAreRefused()
    {
        IntPtr coordinates;
        Check(OffsetWithNullCounts(1, 1e-6, -1.0, SquareArray, 5, IntPtr.Zero, out coordinates) == -1,
              "offset with a null count variable returns -1");
        Check(coordinates == IntPtr.Zero, "offset with a null count variable nulls the other");

        double[] shifted = { 5, 5, 0, 15, 5, 0, 15, 15, 0, 5, 15, 0, 5, 5, 0 };
        int first;
        IntPtr c1, x1, c2, x2;
        CombineWithNullSecondCount(3, 1e-6, SquareArray, 5, shifted, 5, out first, IntPtr.Zero, out c1, out x1, out c2,
                                   out x2);
        Check(first == 0 && c1 == IntPtr.Zero && x1 == IntPtr.Zero && c2 == IntPtr.Zero && x2 == IntPtr.Zero,
              "COMBINE with a null output zeroes the others");
    }

    static void EveryCombineOperationOnOverlappingSquares()
    {
        // The two 10 x 10 squares overlap in 5 x 5.
        var cases = new[] {
            new { Op = CombineOp.Difference, Loops = 1, Area = 75.0 },
            new { Op = CombineOp.Intersection, Loops = 1, Area = 25.0 },
            new { Op = CombineOp.Xor, Loops = 2, Area = 150.0 },
            new { Op = CombineOp.Union, Loops = 1, Area = 175.0 } };
        foreach (var c in cases)
        {
            CombineResult r = Polyarc.Combine(Rectangle(0, 0, 10, 10), Rectangle(5, 5, 15, 15), c.Op);
            Check(r.Boundaries.Count == c.Loops && r.Holes.Count == 0, c.Op + ": loop counts");
            foreach (Polyline p in r.Boundaries) Check(p.Closed, c.Op + ": every loop closed");
            Near(RegionArea(r), c.Area, 1e-9, c.Op + ": area");
        }
        CombineResult u = Polyarc.Combine(Rectangle(0, 0, 10, 10), Rectangle(5, 5, 15, 15), CombineOp.Union);
        Check(u.Boundaries.Count == 1 && u.Boundaries[0].Vertices.Count == 8, "union: 8 vertices");
    }

    static void HolesArriveInTheirOwnList()
    {
        // A frame with a 2 x 2 window, made as the outer square minus the inner one.
        CombineResult frame = Polyarc.Combine(Rectangle(0, 0, 6, 6), Rectangle(2, 2, 4, 4), CombineOp.Difference);
        Check(frame.Boundaries.Count == 1 && frame.Holes.Count == 1, "frame: one boundary, one hole");
        Near(RegionArea(frame), 32, 1e-9, "frame area");
        foreach (Polyline p in frame.Holes) Check(p.Closed, "hole closed");
    }

    // Shapes with arcs survive the trip through both calls and back.
    static void RoundTripsOfShapesWithArcs()
    {
        List<Polyline> rounded = Polyarc.Offset(Rectangle(0, 0, 10, 10), -1.0);
        Check(rounded.Count == 1, "rounded square");
        if (rounded.Count == 1)
        {
            List<Polyline> back = Polyarc.Offset(rounded[0], 1.0);
            Check(back.Count == 1 && back[0].Closed, "rounded square offset back: one closed polyline");
            if (back.Count == 1)
            {
                Near(Area(back[0]), 100, 1e-9, "the square again");
                foreach (Vertex v in back[0].Vertices) Check(Math.Abs(v.Bulge) < 1e-9, "straight again");
            }
        }

        // The square minus a circle that straddles its right side, then
        // offset inwards: areas measured independently.
        CombineResult bite = Polyarc.Combine(Rectangle(0, 0, 10, 10), Circle(10, 5, 3), CombineOp.Difference);
        Check(bite.Boundaries.Count == 1 && bite.Holes.Count == 0, "bitten square: one loop");
        if (bite.Boundaries.Count == 1)
        {
            Near(Area(bite.Boundaries[0]), 100 - 4.5 * Math.PI, 1e-9, "bitten square area");
            bool hasArc = false;
            foreach (Vertex v in bite.Boundaries[0].Vertices) hasArc |= v.Bulge != 0;
            Check(hasArc, "the bite is an arc");
            CombineResult again = Polyarc.Combine(bite.Boundaries[0], Circle(10, 5, 3), CombineOp.Union);
            Check(again.Boundaries.Count == 1, "bitten square united with the circle: one loop");
            if (again.Boundaries.Count == 1)
                Near(Area(again.Boundaries[0]), 100 + 4.5 * Math.PI, 1e-9, "square and half circle");
        }

        List<Polyline> smaller = Polyarc.Offset(Circle(0, 0, 3), 1.0);
        Check(smaller.Count == 1 && smaller[0].Closed, "circle inwards: one closed polyline");
        if (smaller.Count == 1) Near(Area(smaller[0]), 4 * Math.PI, 1e-9, "circle of radius 2");
    }

    // An open input stays open; tolerance 0 keeps the library's defaults.
    static void OpenInputGivesOpenResult()
    {
        var path = new Polyline(new[] { new Vertex(0, 0), new Vertex(10, 0), new Vertex(10, 10) }, false);
        List<Polyline> result = Polyarc.Offset(path, -1.0, new OffsetOptions { Tolerance = 0 });
        Check(result.Count == 1 && !result[0].Closed, "open path: one open polyline");
        if (result.Count == 1)
        {
            Vertex first = result[0].Vertices[0], last = result[0].Vertices[result[0].Vertices.Count - 1];
            Near(first.X, 0, 1e-12, "open start x");
            Near(first.Y, -1, 1e-12, "open start y");
            Near(last.X, 11, 1e-12, "open end x");
            Near(last.Y, 10, 1e-12, "open end y");
        }
        var sharp = Polyarc.Offset(Rectangle(0, 0, 10, 10), -1.0, new OffsetOptions { RoundCorners = false });
        Check(sharp.Count == 1 && sharp[0].Vertices.Count == 4, "sharp corners: 4 vertices");
        if (sharp.Count == 1) Near(Area(sharp[0]), 144, 1e-9, "sharp corners: the 12 x 12 square");
        var flagged = Polyarc.Offset(Rectangle(0, 0, 10, 10), -1.0, new OffsetOptions { SelfIntersecting = true });
        Check(flagged.Count == 1 && flagged[0].Vertices.Count == 8, "self-intersecting path: the same rounded square");
        Check(Polyarc.Offset(Rectangle(0, 0, 10, 10), 6.0).Count == 0, "too far inwards: nothing");
    }

    static void RejectedInputRaisesArgumentException()
    {
        var square = Rectangle(0, 0, 10, 10);
        var open = new Polyline(new[] { new Vertex(0, 0), new Vertex(10, 0), new Vertex(10, 10) }, false);
        var cases = new List<KeyValuePair<string, Action>> {
            new KeyValuePair<string, Action>("one vertex", () => Polyarc.Offset(new Polyline(new[] { new Vertex(0, 0) }, false), 1)),
            new KeyValuePair<string, Action>("null polyline", () => Polyarc.Offset(null, 1)),
            new KeyValuePair<string, Action>("NaN coordinate", () => Polyarc.Offset(new Polyline(new[] { new Vertex(0, 0), new Vertex(double.NaN, 1) }, false), 1)),
            new KeyValuePair<string, Action>("infinite bulge", () => Polyarc.Offset(new Polyline(new[] { new Vertex(0, 0, double.PositiveInfinity), new Vertex(1, 1) }, false), 1)),
            new KeyValuePair<string, Action>("infinite distance", () => Polyarc.Offset(square, double.NegativeInfinity)),
            new KeyValuePair<string, Action>("closed with tolerance 0", () => Polyarc.Offset(square, 1, new OffsetOptions { Tolerance = 0 })),
            new KeyValuePair<string, Action>("negative tolerance", () => Polyarc.Offset(open, 1, new OffsetOptions { Tolerance = -1 })),
            new KeyValuePair<string, Action>("NaN tolerance", () => Polyarc.Offset(open, 1, new OffsetOptions { Tolerance = double.NaN })),
            new KeyValuePair<string, Action>("closed with its first vertex repeated", () => Polyarc.Offset(new Polyline(new[] { new Vertex(0, 0), new Vertex(1, 0), new Vertex(1, 1), new Vertex(0, 0) }, true), 1)),
            new KeyValuePair<string, Action>("open with meeting ends", () => Polyarc.Offset(new Polyline(new[] { new Vertex(0, 0), new Vertex(1, 0), new Vertex(1, 1), new Vertex(0, 0) }, false), 1)),
            new KeyValuePair<string, Action>("combine with an open input", () => Polyarc.Combine(square, open, CombineOp.Union)),
            new KeyValuePair<string, Action>("combine with tolerance 0", () => Polyarc.Combine(square, square, CombineOp.Union, 0)),
            new KeyValuePair<string, Action>("combine with an unknown operation", () => Polyarc.Combine(square, square, (CombineOp)7)),
            new KeyValuePair<string, Action>("combine with one vertex", () => Polyarc.Combine(square, new Polyline(new[] { new Vertex(1, 1) }, true), CombineOp.Xor)),
        };
        foreach (var c in cases)
        {
            bool raised = false;
            try
            {
                c.Value();
            }
            catch (ArgumentException)
            {
                raised = true;
            }
            Check(raised, "ArgumentException for " + c.Key);
        }
    }

    static int Main()
    {
        TypicalRequestGivesTheRoundedSquare();
        RawTypicalRequestAndRelease();
        NullOutputsAreRefused();
        EveryCombineOperationOnOverlappingSquares();
        HolesArriveInTheirOwnList();
        RoundTripsOfShapesWithArcs();
        OpenInputGivesOpenResult();
        RejectedInputRaisesArgumentException();
        if (failures != 0)
        {
            Console.Error.WriteLine("PolyarcDotNet: {0} of {1} checks failed", failures, checks);
            return 1;
        }
        Console.WriteLine("PolyarcDotNet: all {0} checks passed", checks);
        return 0;
    }
}
