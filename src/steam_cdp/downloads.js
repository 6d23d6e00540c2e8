const ETA = (v) => (Number(v) > 0 ? Math.round(Number(v)) : null);
const PCT = (v) => Math.min(100, Math.max(0, Math.round(Number(v) || 0)));
const DOWNLOAD = 2;
const items = [];
for (const group of store.m_DownloadItems.values()) {
  const entries = typeof group?.length === 'number' ? group : [group];
  for (const i of entries) {
    const infos = Array.from(i.update_type_info ?? []);
    const sum = (key) => infos.reduce((total, t) => total + Number(t.progress?.[DOWNLOAD]?.[key] ?? 0), 0);
    const main = infos.find((t) => t.has_update) ?? infos[0] ?? {};
    items.push({
      appId: i.appid,
      active: !!i.active,
      paused: !!i.paused,
      completed: !!i.completed,
      queueIndex: i.queue_index ?? -1,
      downloadedBytes: sum('bytes_in_progress'),
      totalBytes: sum('bytes_total'),
      percent: PCT(main.overall_percent_complete),
      etaSeconds: ETA(main.overall_estimated_time_remaining_sec),
    });
  }
}
const o = store.CurrentViewingDownloadOverview ?? {};
return {
  overview: {
    appId: Number(o.update_appid ?? 0),
    phase: String(o.update_state ?? 'None'),
    paused: !!o.paused,
    networkBytesPerSecond: Math.round(Number(o.update_network_bytes_per_second ?? 0)),
    discBytesPerSecond: Math.round(Number(o.update_disc_bytes_per_second ?? 0)),
    percent: PCT(o.overall_percent_complete),
    etaSeconds: ETA(o.overall_estimated_time_remaining_sec),
  },
  items,
};
