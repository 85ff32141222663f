// Whether a room was paged back to its start: the client asked the engine
// for the page that holds the room's first entry (index 1). Shared by the
// benchmarks that page a long room back.

/** True once a request of `room`'s messages since `mark` reached its first entry. */
export async function askedForFirstPage(control, space, room, mark) {
  const requests = await control.requests({
    origin: "engine",
    method: "GET",
    path: `/v1/spaces/${space}/rooms/${room}/messages`,
    since: mark,
  });
  return requests.some(
    (r) =>
      r.status === 200 &&
      r.query.before_index !== undefined &&
      Number(r.query.before_index) - Number(r.query.limit ?? 50) <= 1,
  );
}
