# Sourced by scripts/bootstrap and new_cluster_dir.sh: the unprivileged
# user the test clusters run as when the tests run as root (PostgreSQL's
# servers refuse to run as root). scripts/bootstrap creates it once, before
# any test starts; the fixtures, which start in parallel, only use it.
pg_owner=vordo-pg
