/** The records of the download-estimate, speed-test and shared installation-size commands, as the program returns them. */

export type EstimateStatus = 'ready' | 'needs_speed_test' | 'size_unknown' | 'size_unavailable';

export interface DownloadEstimate {
  status: EstimateStatus;
  estimate_seconds?: number | null;
  sample_count?: number | null;
  mbps?: number | null;
  size_bytes?: number | null;
  size_source?: 'requirement' | 'crowd';
}

/** The last speed-test figure the program stored. */
export interface SpeedLatest {
  /** Null when the stored figure was not a finite number. */
  mbps: number | null;
  measured_at: number;
}

export interface SpeedRunResult extends SpeedLatest {
  bytes_received: number;
  elapsed_ms: number;
  samples: Array<number | null>;
}

export interface CrowdsourceStatus {
  client_id: string;
  opt_out: boolean;
  last_submission_at: number | null;
}

export interface SizesSubmitResult {
  submitted: number;
  skipped: number;
  failed: number;
  opted_out: boolean;
}
