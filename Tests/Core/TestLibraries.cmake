# Oracle libraries linked into CoreTests (areas add lines here).
