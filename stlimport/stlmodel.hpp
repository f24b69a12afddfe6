// The model of the STL window: several STL files read and merged into one triangle model,
// its repeated triangles removed, and the tables the window works with.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/matrix.hpp"
#include "stlimport/stlconvert.hpp"

namespace gn {

// The triangles of all readable files in list order: each file's vertex numbers are raised
// by the number of vertices before it; vertices are not merged across files.
struct StlMerged {
  rt::Matrix faces, vertices, fnormals;
  std::vector<std::string> files;  // the files that gave triangles
  std::string name;                // base name of the one file, "untitled" for several
  std::string file;                // path of the one file, empty for several
  double seconds = 0;              // reading time
  double duplicates = 0;           // repeated triangles removed
};

using StlReader = std::function<StlModel(const std::string&)>;

// Reads each file with `read` (stlconvert by default); a file that gives no triangle is
// dropped. Repeated triangles are then removed with the console line "---WARNING--- %i
// triangles are duplicated. Removing multiple instances.\n". No triangle at all: empty faces.
StlMerged readstlmodels(const std::vector<std::string>& files, const StlReader& read = {});

// Removes every repeated triangle but its first instance, from faces and normals (the
// vertices stay); returns the number of rows removed.
double removeduplicatetriangles(rt::Matrix& faces, rt::Matrix& fnormals);

// " %i triangles. %i unique vertices. Processing time: %.1f sec. Size: %.1f (dx) %.1f (dy)
// %.1f (dz)" with the extent of all vertices.
std::string stlinfoline(const rt::Matrix& faces, const rt::Matrix& vertices, double seconds);

// The tables of a triangle model.
struct StlAnalysis {
  rt::Matrix vnormals;  // nv x 3
  rt::Matrix tabc;      // edges [n1 n2 f1 f2], f2 = 0 on a free edge
  rt::Matrix adja;      // nf x 3 neighbours
  std::vector<double> tarea;
  rt::Matrix Colormap_dom, Colormap_cluster;  // the colour wheel in 0..1
  double nbdom = 0;
  // Empty for a single domain.
  std::vector<double> Indice_dom, Area_dom, Alpha_dom;
  rt::Matrix Color_dom;
  double select_cluster_angle = 18, select_cluster_method = 2;
  double nbclu = 0;
  std::vector<double> Indice_cluster, Area_cluster;
  rt::Matrix Normal_cluster, Color_cluster;
  std::vector<double> aratio, lmin, lmax;
  double alphav = 20;
  std::vector<double> indav;          // sharp edges (rows of tabc), then every free edge
  std::vector<double> Xav, Yav, Zav;  // their lines: first node, second node, NaN
};

// The domains over adja: a single domain leaves every list empty (nbdom 1).
struct StlDomainTables {
  double nbdom = 0;
  std::vector<double> Indice_dom, Area_dom, Alpha_dom;
  rt::Matrix Color_dom;
};
StlDomainTables stldomains(const rt::Matrix& adja, const std::vector<double>& tarea,
                           const rt::Matrix& fnormals, const rt::Matrix& cmap);

// The clusters of adjacent faces with close normals; none: empty lists, Normal_cluster 0 x 3.
struct StlClusterTables {
  double nbclu = 0;
  std::vector<double> Indice_cluster, Area_cluster;
  rt::Matrix Normal_cluster, Color_cluster;
};
StlClusterTables stlclusters(double method, double angle, const rt::Matrix& fnormals,
                             const rt::Matrix& adja, const std::vector<double>& tarea,
                             const rt::Matrix& cmap);

// The sharp edges (opposite normals count as smooth) and their lines.
struct StlSharpEdges {
  std::vector<double> indav, Xav, Yav, Zav;
};
StlSharpEdges stlsharpedges(const rt::Matrix& tabc, const rt::Matrix& fnormals,
                            const rt::Matrix& vertices, double alphav);

// The lines of some edges of an edge table (1-based rows; empty: every row): for each, its
// first node, its second node and NaN.
struct EdgeLines {
  std::vector<double> x, y, z;
};
EdgeLines edgelines(const rt::Matrix& tabc, const std::vector<double>& rows,
                    const std::vector<double>& X, const std::vector<double>& Y,
                    const std::vector<double>& Z);

// What the analysis takes from a window that already has a model: the sharp-edge angle, the
// cluster search and the colour wheels (empty: the program's own wheel).
struct StlAnalysisSettings {
  double alphav = 20, select_cluster_angle = 18, select_cluster_method = 2;
  rt::Matrix Colormap_dom, Colormap_cluster;
};

// The colour wheel of domains and clusters, components 0..1.
rt::Matrix stlcolourwheel();

// The analysis in its order; `step` is told each step's text before it runs. A window opened
// from a main window searches its clusters with 1 degree and method 1, else 18 and 2.
StlAnalysis analysestl(const rt::Matrix& faces, const rt::Matrix& vertices,
                       const rt::Matrix& fnormals, bool frommain,
                       const std::function<void(const std::string&)>& step = {});
StlAnalysis analysestl(const rt::Matrix& faces, const rt::Matrix& vertices,
                       const rt::Matrix& fnormals, const StlAnalysisSettings& settings,
                       const std::function<void(const std::string&)>& step = {});

}  // namespace gn
