#pragma once
// The art the vehicle's level tables choose from, handed to the components that dress the
// drum and its blades: the same for the run and the garage's model.
#include "art/art_library.hpp"
#include "vehicle/rotating_edges.hpp"

namespace vehicle_art {

// The drum's tyre and anchor shapes and the surfaces of its levels.
template <class Drum>
void giveDrumArt(Drum& d) {
    d.outerTyreMesh01 = dr::art::mesh("outerTyreMesh01");
    d.outerTyreMesh02 = dr::art::mesh("outerTyreMesh02");
    d.outerTyreMesh04 = dr::art::mesh("outerTyreMesh04");
    d.outerTyreMesh06 = dr::art::mesh("outerTyreMesh06");
    d.outerTyreMesh10 = dr::art::mesh("outerTyreMesh10");
    d.anchorsMesh01 = dr::art::mesh("anchorsMesh01");
    d.anchorsMesh07 = dr::art::mesh("anchorsMesh07");
    d.anchorsMesh08 = dr::art::mesh("anchorsMesh08");
    d.wood01 = dr::art::texture("wood01");
    d.wood02 = dr::art::texture("wood02");
    d.rock01 = dr::art::texture("rock01");
    d.rock02 = dr::art::texture("rock02");
    d.marbel01 = dr::art::texture("marbel01");
    d.marbel02 = dr::art::texture("marbel02");
    d.metal01 = dr::art::texture("metal01");
    d.metal02 = dr::art::texture("metal02");
}

// The blades' shapes and surfaces.
inline void giveEdgesArt(RotatingEdges& edges) {
    edges.rotatingEdgesMesh01 = dr::art::mesh("rotatingEdgesMesh01");
    edges.rotatingEdgesMesh02 = dr::art::mesh("rotatingEdgesMesh02");
    edges.rotatingEdgesMesh05 = dr::art::mesh("rotatingEdgesMesh05");
    edges.rotatingEdgesMesh08 = dr::art::mesh("rotatingEdgesMesh08");
    edges.rotatingEdgesMesh10 = dr::art::mesh("rotatingEdgesMesh10");
    edges.wood01 = dr::art::texture("wood01");
    edges.wood02 = dr::art::texture("wood02");
    edges.rock01 = dr::art::texture("rock01");
    edges.rock02 = dr::art::texture("rock02");
    edges.marebel01 = dr::art::texture("marebel01");
    edges.marbel02 = dr::art::texture("marbel02");
    edges.metal01 = dr::art::texture("metal01");
    edges.metal02 = dr::art::texture("metal02");
}

}  // namespace vehicle_art
