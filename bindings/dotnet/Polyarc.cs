// C# binding of polyarc's three C exports (offset, COMBINE, FREE_offset_data):
// the P/Invoke declarations and a safe wrapper that takes and returns managed
// polylines, so caller code needs no unsafe code and never sees a native
// array. The same code loads polyarc.dll on Windows and libpolyarc.so on
// Linux (the library name "polyarc").
using System;
using System.Collections.Generic;
using System.Collections.ObjectModel;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

[assembly: InternalsVisibleTo("PolyarcDotNetTests")]

namespace PolyarcDotNet
{
    /// <summary>
    /// One polyline vertex: its position and the bulge of the segment that
    /// leaves it. The bulge is tan(theta / 4) for the signed included angle
    /// theta of the arc to the next vertex: positive for a counter-clockwise
    /// arc (centre to the left of the chord), negative for a clockwise one, 0
    /// for a straight segment; 1 is a half circle. Arcs stay exact: the
    /// library never flattens them into line segments.
    /// </summary>
    public struct Vertex : IEquatable<Vertex>
    {
        public readonly double X;
        public readonly double Y;
        public readonly double Bulge;

        public Vertex(double x, double y, double bulge = 0)
        {
            X = x;
            Y = y;
            Bulge = bulge;
        }

        public bool Equals(Vertex other) { return X.Equals(other.X) && Y.Equals(other.Y) && Bulge.Equals(other.Bulge); }
        public override bool Equals(object obj) { return obj is Vertex && Equals((Vertex)obj); }
        public override int GetHashCode() { return X.GetHashCode() ^ (Y.GetHashCode() * 31) ^ (Bulge.GetHashCode() * 961); }
        public override string ToString() { return string.Format("({0:R}, {1:R}, bulge {2:R})", X, Y, Bulge); }
    }

    /// <summary>
    /// A polyline: its vertices in order and whether it is closed. A closed
    /// polyline stores its first vertex once; its closing segment runs from
    /// the last vertex back to vertex 0, shaped by the last vertex's bulge.
    /// The bulge of the last vertex of an open polyline is ignored.
    /// </summary>
    public sealed class Polyline
    {
        public ReadOnlyCollection<Vertex> Vertices { get; private set; }
        public bool Closed { get; private set; }

        public Polyline(IEnumerable<Vertex> vertices, bool closed)
        {
            if (vertices == null) throw new ArgumentNullException("vertices");
            Vertices = new List<Vertex>(vertices).AsReadOnly();
            Closed = closed;
        }

        public override string ToString()
        {
            return string.Format("{0} polyline of {1} vertices", Closed ? "closed" : "open", Vertices.Count);
        }
    }

    /// <summary>Options of an offset.</summary>
    public sealed class OffsetOptions
    {
        /// <summary>
        /// Round corners (an arc bridges the gap at a convex corner) when true,
        /// the default; sharp corners (the moved sides extended to meet) when false.
        /// </summary>
        public bool RoundCorners { get; set; }

        /// <summary>
        /// Treat the input as possibly self-intersecting: slower, and also
        /// correct for closed input that crosses itself. Default false.
        /// </summary>
        public bool SelfIntersecting { get; set; }

        /// <summary>
        /// The tolerance of the call, default 1e-6. It closes a closed input
        /// (the library reads a closed polyline by its repeated first vertex,
        /// and only a tolerance above 0 closes one), and it replaces all four
        /// of the library's internal tolerances (zero, point, join and offset
        /// tolerance) for the call. It must be finite and above 0 for a closed
        /// input; for an open input 0 keeps the library's own defaults
        /// (1e-8, 1e-5, 1e-4, 1e-4). The two ends of the input must lie at
        /// least this far apart, or the library could not tell closed from open.
        /// </summary>
        public double Tolerance { get; set; }

        public OffsetOptions()
        {
            RoundCorners = true;
            Tolerance = 1e-6;
        }
    }

    /// <summary>The boolean operation of a combination, with the C interface's codes.</summary>
    public enum CombineOp
    {
        /// <summary>A minus B.</summary>
        Difference = 0,
        /// <summary>Covered by both.</summary>
        Intersection = 1,
        /// <summary>Covered by exactly one (symmetric difference).</summary>
        Xor = 2,
        /// <summary>Covered by either.</summary>
        Union = 3,
    }

    /// <summary>
    /// The result of a combination: the boundaries of the result regions, and
    /// the holes, loops inside a boundary that are cut out of it. Every one is
    /// closed.
    /// </summary>
    public sealed class CombineResult
    {
        public ReadOnlyCollection<Polyline> Boundaries { get; private set; }
        public ReadOnlyCollection<Polyline> Holes { get; private set; }

        internal CombineResult(List<Polyline> boundaries, List<Polyline> holes)
        {
            Boundaries = boundaries.AsReadOnly();
            Holes = holes.AsReadOnly();
        }
    }

    /// <summary>
    /// Exact 2-D polyline offset and boolean combination through the native
    /// polyarc library. Calls on different threads are independent.
    /// </summary>
    /// <remarks>
    /// Sign conventions: a positive offset distance moves to the left of the
    /// direction of travel, which is inwards for a counter-clockwise closed
    /// polyline; a negative one to the right (outwards for a counter-clockwise
    /// one). A positive bulge is a counter-clockwise arc.
    ///
    /// The C interface has no closed flag: it marks a closed result by
    /// repeating its first vertex at the end. This wrapper reads a result
    /// polyline as closed when its last vertex repeats its first exactly (x, y
    /// and bulge) and drops that copy, so an open offset result whose two ends
    /// meet exactly reads as closed.
    /// </remarks>
    public static class Polyarc
    {
        /// <summary>
        /// The parallel offset of one polyline: zero or more result polylines.
        /// </summary>
        /// <param name="polyline">The input, open or closed, of at least 2 vertices.</param>
        /// <param name="distance">The signed distance: positive to the left of travel.</param>
        /// <param name="options">Corners, the self-intersecting path and the
        /// tolerance; null for the defaults (round corners, tolerance 1e-6).</param>
        /// <exception cref="ArgumentException">The input is one the library
        /// rejects or cannot read as meant: fewer than 2 vertices, a non-finite
        /// value, a tolerance that is not finite or is below 0 (or 0 for a
        /// closed input), or ends closer together than the tolerance.</exception>
        /// <exception cref="InvalidOperationException">The call failed (memory
        /// exhaustion, or a result that overflowed to non-finite values).</exception>
        public static List<Polyline> Offset(Polyline polyline, double distance, OffsetOptions options = null)
        {
            if (options == null) options = new OffsetOptions();
            CheckInput(polyline, "polyline", options.Tolerance, polyline != null && polyline.Closed);
            if (!IsFinite(distance)) throw new ArgumentException("the distance must be finite", "distance");

            int flags = (options.RoundCorners ? 1 : 0) | (options.SelfIntersecting ? 4 : 0);
            double[] input = ToArray(polyline);
            IntPtr counts = IntPtr.Zero;
            IntPtr coordinates = IntPtr.Zero;
            try
            {
                int n = NativeMethods.offset(flags, options.Tolerance, distance, input, input.Length / 3, out counts,
                                             out coordinates);
                if (n < 0) throw new InvalidOperationException("polyarc offset failed (out of memory, or the result overflowed)");
                if (counts == IntPtr.Zero || coordinates == IntPtr.Zero)
                    throw new ArgumentException("polyarc offset rejected the input", "polyline");
                return ReadList(n, counts, coordinates);
            }
            finally
            {
                NativeMethods.FREE_offset_data(ref counts);
                NativeMethods.FREE_offset_data(ref coordinates);
            }
        }

        /// <summary>
        /// One boolean combination of two closed polylines.
        /// </summary>
        /// <param name="a">Closed polyline A, of at least 2 vertices.</param>
        /// <param name="b">Closed polyline B, of at least 2 vertices.</param>
        /// <param name="operation">The operation; A minus B for Difference.</param>
        /// <param name="tolerance">The tolerance of the call, default 1e-6: it
        /// closes both inputs and replaces all four internal tolerances for the
        /// call; it must be finite and above 0.</param>
        /// <exception cref="ArgumentException">An input is open, has fewer than
        /// 2 vertices or a non-finite value, its ends lie closer together than
        /// the tolerance, or the tolerance is not finite and above 0.</exception>
        /// <exception cref="InvalidOperationException">The call failed or the
        /// library rejected the input: it then delivers neither list.</exception>
        public static CombineResult Combine(Polyline a, Polyline b, CombineOp operation, double tolerance = 1e-6)
        {
            CheckInput(a, "a", tolerance, true);
            CheckInput(b, "b", tolerance, true);
            if (!Enum.IsDefined(typeof(CombineOp), operation))
                throw new ArgumentException("unknown operation " + (int)operation, "operation");

            double[] arrayA = ToArray(a);
            double[] arrayB = ToArray(b);
            int firstCount = 0, secondCount = 0;
            IntPtr firstCounts = IntPtr.Zero, firstCoordinates = IntPtr.Zero;
            IntPtr secondCounts = IntPtr.Zero, secondCoordinates = IntPtr.Zero;
            try
            {
                NativeMethods.COMBINE((int)operation, tolerance, arrayA, arrayA.Length / 3, arrayB, arrayB.Length / 3,
                                      out firstCount, out secondCount, out firstCounts, out firstCoordinates,
                                      out secondCounts, out secondCoordinates);
                // A failure and a rejection both leave every output zero; the
                // input was checked above, so this is a failure.
                if (firstCounts == IntPtr.Zero || firstCoordinates == IntPtr.Zero || secondCounts == IntPtr.Zero ||
                    secondCoordinates == IntPtr.Zero)
                    throw new InvalidOperationException(
                        "polyarc COMBINE failed (out of memory, a result that overflowed, or an input it rejects)");
                return new CombineResult(ReadList(firstCount, firstCounts, firstCoordinates),
                                         ReadList(secondCount, secondCounts, secondCoordinates));
            }
            finally
            {
                NativeMethods.FREE_offset_data(ref firstCounts);
                NativeMethods.FREE_offset_data(ref firstCoordinates);
                NativeMethods.FREE_offset_data(ref secondCounts);
                NativeMethods.FREE_offset_data(ref secondCoordinates);
            }
        }

        static bool IsFinite(double value) { return !double.IsNaN(value) && !double.IsInfinity(value); }

        static void CheckInput(Polyline polyline, string name, double tolerance, bool closed)
        {
            if (polyline == null) throw new ArgumentNullException(name);
            if (closed && !polyline.Closed) throw new ArgumentException("the polyline must be closed", name);
            if (!IsFinite(tolerance) || tolerance < 0 || (closed && tolerance == 0))
                throw new ArgumentException(
                    closed ? "a closed input needs a finite tolerance above 0" : "the tolerance must be finite and not negative",
                    name);
            var v = polyline.Vertices;
            if (v.Count < 2) throw new ArgumentException("a polyline needs at least 2 vertices", name);
            foreach (Vertex vertex in v)
            {
                if (!IsFinite(vertex.X) || !IsFinite(vertex.Y) || !IsFinite(vertex.Bulge))
                    throw new ArgumentException("every coordinate and bulge must be finite", name);
            }
            // The library closes an input whose last vertex lies within the
            // tolerance of its first, so such ends would change the meaning.
            Vertex first = v[0], last = v[v.Count - 1];
            double gap = Hypot(last.X - first.X, last.Y - first.Y);
            if (tolerance > gap)
                throw new ArgumentException(
                    polyline.Closed ? "the last vertex lies on the first: a closed Polyline stores its first vertex once"
                                    : "the ends of the open polyline lie within the tolerance of each other",
                    name);
        }

        // Without overflow or underflow of the squares, like the library's own check.
        static double Hypot(double dx, double dy)
        {
            dx = Math.Abs(dx);
            dy = Math.Abs(dy);
            double big = Math.Max(dx, dy), small = Math.Min(dx, dy);
            if (big == 0) return 0;
            double r = small / big;
            return big * Math.Sqrt(1 + r * r);
        }

        // The C vertex array: x, y, bulge per vertex; a closed polyline ends on
        // a copy of its first vertex.
        static double[] ToArray(Polyline polyline)
        {
            var v = polyline.Vertices;
            int written = v.Count + (polyline.Closed ? 1 : 0);
            var array = new double[3 * written];
            for (int i = 0; i < written; ++i)
            {
                Vertex vertex = v[i % v.Count];
                array[3 * i] = vertex.X;
                array[3 * i + 1] = vertex.Y;
                array[3 * i + 2] = vertex.Bulge;
            }
            return array;
        }

        static List<Polyline> ReadList(int n, IntPtr countArray, IntPtr coordinateArray)
        {
            var result = new List<Polyline>(n);
            if (n <= 0) return result;
            var counts = new int[n];
            Marshal.Copy(countArray, counts, 0, n);
            long total = 0;
            foreach (int c in counts)
            {
                if (c < 1) throw new InvalidOperationException("polyarc returned a polyline of no vertices");
                total += c;
            }
            var xyb = new double[checked(3 * (int)total)];
            Marshal.Copy(coordinateArray, xyb, 0, xyb.Length);
            int at = 0;
            foreach (int c in counts)
            {
                var vertices = new List<Vertex>(c);
                for (int k = 0; k < c; ++k, at += 3) vertices.Add(new Vertex(xyb[at], xyb[at + 1], xyb[at + 2]));
                bool closed = c >= 2 && vertices[c - 1].Equals(vertices[0]);
                if (closed) vertices.RemoveAt(c - 1);
                result.Add(new Polyline(vertices, closed));
            }
            return result;
        }
    }

    /// <summary>
    /// The three C exports as the library declares them (polyarc.h): plain
    /// names, the C calling convention (cdecl on 32-bit x86). Each output
    /// array belongs to the caller and is released with FREE_offset_data,
    /// which takes the address of the variable holding it and sets the
    /// variable to zero.
    /// </summary>
    internal static class NativeMethods
    {
        const string Library = "polyarc";

        [DllImport(Library, EntryPoint = "offset", CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int offset(int options, double tolerance, double distance, double[] vertices,
                                          int vertexCount, out IntPtr vertexCounts, out IntPtr coordinates);

        [DllImport(Library, EntryPoint = "COMBINE", CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern void COMBINE(int operation, double tolerance, double[] verticesA, int vertexCountA,
                                            double[] verticesB, int vertexCountB, out int firstPolylineCount,
                                            out int secondPolylineCount, out IntPtr firstVertexCounts,
                                            out IntPtr firstCoordinates, out IntPtr secondVertexCounts,
                                            out IntPtr secondCoordinates);

        [DllImport(Library, EntryPoint = "FREE_offset_data", CallingConvention = CallingConvention.Cdecl,
                   ExactSpelling = true)]
        internal static extern void FREE_offset_data(ref IntPtr arrayVariable);
    }
}
