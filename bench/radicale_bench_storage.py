"""Radicale's own file storage for the sync benchmark, without its check that a new item's UID is
not in the collection yet: that check reads every item of the collection for each new one, so that
filling an address book of 10,000 cards takes the server the better part of an hour. Both sides of
the benchmark (the sync and the bare PUTs) run against the same server."""

from radicale.storage import multifilesystem


class Collection(multifilesystem.Collection):
    def has_uid(self, uid):
        return False


class Storage(multifilesystem.Storage):
    _collection_class = Collection
