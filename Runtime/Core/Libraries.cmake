# Libraries used by Core areas (areas add their find/link lines here through the integrator).
